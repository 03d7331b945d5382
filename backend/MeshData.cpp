/*
 * Builds the basic shapes as plain vertex and index arrays on the CPU. Flat-faced shapes give each
 * face its own vertices and a fixed normal, while round ones go through Lathe, which shares
 * vertices between faces and lets ComputeNormals smooth them. Triangles run counter-clockwise seen
 * from the side their normal points to, and new shapes must keep that order. The solids are 1 unit
 * tall and centred on the origin, so a caller's scale is the size itself.
 */
#include "backend/MeshData.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace Backend {

using Engine::Vec2;
using Engine::Vec3;

// Call this before ComputeNormals on data of unknown origin, since that method indexes Positions
// unchecked. Normals of the wrong length are cleared here, which lets ComputeNormals rebuild them.
void MeshData::Sanitise() {
  const auto count = static_cast<uint32_t>(Positions.size());
  std::vector<uint32_t> kept;
  kept.reserve(Indices.size());
  for (size_t i = 0; i + 2 < Indices.size(); i += 3) {
    if (Indices[i] < count && Indices[i + 1] < count && Indices[i + 2] < count) {
      kept.push_back(Indices[i]);
      kept.push_back(Indices[i + 1]);
      kept.push_back(Indices[i + 2]);
    }
  }
  Indices.swap(kept);
  if (!Normals.empty() && Normals.size() != Positions.size()) Normals.clear();
  if (!Uvs.empty() && Uvs.size() != Positions.size()) Uvs.clear();
}

void MeshData::ComputeNormals() {
  // One normal per position counts as done, so supplied normals are kept.
  if (Normals.size() == Positions.size()) return;
  Normals.assign(Positions.size(), Vec3(0.0f));
  for (size_t i = 0; i + 2 < Indices.size(); i += 3) {
    const Vec3& a = Positions[Indices[i]];
    const Vec3& b = Positions[Indices[i + 1]];
    const Vec3& c = Positions[Indices[i + 2]];
    // Left unnormalised on purpose: its length is twice the triangle's area, so large faces weigh
    // more in a shared vertex and collapsed ones, such as those at a sphere's pole, add nothing.
    const Vec3 n = glm::cross(b - a, c - a);
    Normals[Indices[i]] += n;
    Normals[Indices[i + 1]] += n;
    Normals[Indices[i + 2]] += n;
  }
  for (Vec3& n : Normals) {
    const float len = glm::length(n);
    // A vertex that no triangle with area touches would divide by zero, so it points up instead.
    n = len > 1e-12f ? n / len : Vec3(0.0f, 1.0f, 0.0f);
  }
}

namespace {

// Corners go counter-clockwise as seen from the tip of n, starting at uv (0, 0); n is stored as
// given, not checked against them.
void AddQuad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
  const auto base = static_cast<uint32_t>(m.Positions.size());
  for (Vec3 p : {a, b, c, d}) {
    m.Positions.push_back(p);
    m.Normals.push_back(n);
  }
  m.Uvs.insert(m.Uvs.end(), {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)});
  m.Indices.insert(m.Indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// A surface of revolution about y from a profile of (radius, height) points, bottom to top.
MeshData Lathe(const std::vector<Vec2>& profile, int segments) {
  MeshData m;
  segments = std::max(segments, 3);
  const int rows = static_cast<int>(profile.size());
  for (int r = 0; r < rows; ++r) {
    // The last column repeats the first position with u = 1. Sharing the first column instead
    // would squeeze the whole texture backwards into the final strip.
    for (int s = 0; s <= segments; ++s) {
      const float a = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
      const Vec3 p(profile[static_cast<size_t>(r)].x * std::sin(a),
                   profile[static_cast<size_t>(r)].y,
                   profile[static_cast<size_t>(r)].x * std::cos(a));
      m.Positions.push_back(p);
      // The max guards against dividing by zero when the profile has a single row.
      m.Uvs.emplace_back(static_cast<float>(s) / static_cast<float>(segments),
                         static_cast<float>(r) / static_cast<float>(std::max(rows - 1, 1)));
    }
  }
  const auto stride = static_cast<uint32_t>(segments + 1);
  for (int r = 0; r + 1 < rows; ++r) {
    for (int s = 0; s < segments; ++s) {
      const uint32_t i0 = static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(s);
      const uint32_t i1 = i0 + 1;
      const uint32_t i2 = i0 + stride;
      const uint32_t i3 = i2 + 1;
      m.Indices.insert(m.Indices.end(), {i0, i1, i3, i0, i3, i2});
    }
  }
  m.ComputeNormals();
  return m;
}

}  // namespace

MeshData MeshData::Box() {
  MeshData m;
  const float h = 0.5f;
  AddQuad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
  AddQuad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
  AddQuad(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
  AddQuad(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
  AddQuad(m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
  AddQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
  return m;
}

MeshData MeshData::Sphere(int segments, int rings) {
  // One ring would leave only the two poles, both of radius 0, and so no surface.
  rings = std::max(rings, 2);
  std::vector<Vec2> profile;
  for (int r = 0; r <= rings; ++r) {
    // Runs from the south pole to the north, the bottom-to-top order Lathe needs for outward
    // faces.
    const float t = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(rings);
    profile.emplace_back(0.5f * std::sin(t), -0.5f * std::cos(t));
  }
  return Lathe(profile, segments);
}

MeshData MeshData::Capsule(int segments) {
  std::vector<Vec2> profile;
  const float radius = 0.25f;
  // The straight part reaches from -0.25 to 0.25 and the caps add 0.25 at each end. The first loop
  // ends at (0.25, -0.25) and the second starts at (0.25, 0.25), so the strip between those two
  // rows is the side wall.
  const float half = 0.5f - radius;
  const int capRings = 4;
  for (int r = 0; r <= capRings; ++r) {
    const float t = glm::half_pi<float>() * static_cast<float>(r) / static_cast<float>(capRings);
    profile.emplace_back(radius * std::sin(t), -half - radius * std::cos(t));
  }
  for (int r = 0; r <= capRings; ++r) {
    const float t = glm::half_pi<float>() * static_cast<float>(r) / static_cast<float>(capRings);
    profile.emplace_back(radius * std::cos(t), half + radius * std::sin(t));
  }
  return Lathe(profile, segments);
}

MeshData MeshData::Cylinder(int segments) {
  // Lathe clamps its own copy only; the caps below need the same count for their rims to meet the
  // side.
  segments = std::max(segments, 3);
  MeshData m = Lathe({{0.5f, -0.5f}, {0.5f, 0.5f}}, segments);
  // Flat caps with their own normals, so the rims stay crisp.
  for (int cap = 0; cap < 2; ++cap) {
    const float y = cap == 0 ? -0.5f : 0.5f;
    const Vec3 n(0.0f, cap == 0 ? -1.0f : 1.0f, 0.0f);
    const auto centre = static_cast<uint32_t>(m.Positions.size());
    m.Positions.emplace_back(0.0f, y, 0.0f);
    m.Normals.push_back(n);
    m.Uvs.emplace_back(0.5f, 0.5f);
    for (int s = 0; s <= segments; ++s) {
      const float a = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
      m.Positions.emplace_back(0.5f * std::sin(a), y, 0.5f * std::cos(a));
      m.Normals.push_back(n);
      m.Uvs.emplace_back(0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a));
    }
    for (int s = 0; s < segments; ++s) {
      const uint32_t a = centre + 1 + static_cast<uint32_t>(s);
      // The lower cap swaps two corners so that it faces down.
      if (cap == 0)
        m.Indices.insert(m.Indices.end(), {centre, a + 1, a});
      else
        m.Indices.insert(m.Indices.end(), {centre, a, a + 1});
    }
  }
  return m;
}

MeshData MeshData::Crystal(int facets) {
  facets = std::max(facets, 3);
  MeshData m;
  // Every face gets its own vertices: the renderer lights gems per facet, which is what makes
  // them sparkle as they spin.
  const Vec3 top(0.0f, 0.5f, 0.0f);
  const Vec3 bottom(0.0f, -0.5f, 0.0f);
  const float crownY = 0.2f;
  const float girdle = 0.32f;
  const float table = 0.16f;
  // The offset is in facets: 0.5 puts the upper ring's points midway between the girdle's. An
  // index of -1 or one past the end just wraps round the circle.
  auto ring = [&](int i, float radius, float y, float offset) {
    const float a =
        glm::two_pi<float>() * (static_cast<float>(i) + offset) / static_cast<float>(facets);
    return Vec3(radius * std::sin(a), y, radius * std::cos(a));
  };
  auto tri = [&](Vec3 a, Vec3 b, Vec3 c) {
    const auto base = static_cast<uint32_t>(m.Positions.size());
    // The facet's normal comes from its winding, so corners passed clockwise would light it from
    // the inside.
    const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    for (Vec3 p : {a, b, c}) {
      m.Positions.push_back(p);
      m.Normals.push_back(n);
      m.Uvs.emplace_back(0.5f, 0.5f);
    }
    m.Indices.insert(m.Indices.end(), {base, base + 1, base + 2});
  };
  // Four triangles per facet: two for the sloping band, one up to the tip and one down to the
  // bottom point. Six facets give 24 triangles and 72 vertices.
  for (int i = 0; i < facets; ++i) {
    const Vec3 g0 = ring(i, girdle, crownY - 0.1f, 0.0f);
    const Vec3 g1 = ring(i + 1, girdle, crownY - 0.1f, 0.0f);
    const Vec3 t0 = ring(i, table, top.y - 0.1f, 0.5f);
    const Vec3 tPrev = ring(i - 1, table, top.y - 0.1f, 0.5f);
    tri(g0, g1, t0);
    tri(g0, t0, tPrev);
    tri(tPrev, t0, top);
    tri(g1, g0, bottom);
  }
  return m;
}

MeshData MeshData::FloorQuad() {
  MeshData m;
  AddQuad(m, {-0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, -0.5f}, {-0.5f, 0.0f, -0.5f},
          {0, 1, 0});
  return m;
}

MeshData MeshData::Billboard() {
  MeshData m;
  AddQuad(m, {-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f},
          {0, 0, 1});
  return m;
}

MeshData MeshData::FanCone(float angleDegrees, float range, int segments) {
  MeshData m;
  segments = std::max(segments, 1);
  // Non-finite input gives an empty mesh, so callers must accept one without vertices.
  if (!std::isfinite(angleDegrees) || !std::isfinite(range)) return m;
  // The clamp keeps the fan from overlapping itself beyond a full circle.
  const float half = glm::radians(std::clamp(angleDegrees, 0.0f, 360.0f)) * 0.5f;
  m.Positions.emplace_back(0.0f);
  m.Uvs.emplace_back(0.0f, 0.0f);
  for (int s = 0; s <= segments; ++s) {
    // The fan is centred on +z: 90 degrees in 2 segments puts rim points at -45, 0 and 45 degrees.
    const float a = -half + 2.0f * half * static_cast<float>(s) / static_cast<float>(segments);
    m.Positions.emplace_back(range * std::sin(a), 0.0f, range * std::cos(a));
    m.Uvs.emplace_back(static_cast<float>(s) / static_cast<float>(segments), 1.0f);
  }
  // Vertex 0 is the apex, so rim point s is vertex s + 1.
  for (int s = 0; s < segments; ++s)
    m.Indices.insert(m.Indices.end(),
                     {0u, static_cast<uint32_t>(s + 1), static_cast<uint32_t>(s + 2)});
  m.Normals.assign(m.Positions.size(), Vec3(0.0f, 1.0f, 0.0f));
  return m;
}

}  // namespace Backend
