/*
 * Builds procedural meshes as lists of separate triangles. The public builders turn unusable sizes
 * into 0 and, where a shape has segments, raise the count to a usable minimum, then feed faces to
 * a local FlatBuilder whose Build fills a new Mesh. Callers pass each face with a rough outward
 * direction; the builder uses it to settle winding and normal, so corner order need only go around
 * the face. RoundShape serves spheres and capsules, and Fan serves end caps, discs and rings.
 * Nothing is kept between calls.
 */
#include "engine/Render/Primitives.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Engine {

namespace {
constexpr float kTwoPi = 6.2831853071795864f;
constexpr float kPi = 3.1415926535897932f;

// NaN and infinity become 0 as well as negatives, so no bad number reaches a vertex. A zero size
// still produces triangles, only with no area.
float Size(float v) {
  return std::isfinite(v) ? std::max(0.0f, v) : 0.0f;
}

// Collects faceted triangles: each face gets its own vertices and its face normal. Faces are
// wound so their normal points along `outward`, which keeps every builder free of winding slips.
class FlatBuilder {
 public:
  // The sign of the cross product against `outward` decides the winding. With a at the origin, b
  // on +x and c on +z the cross product points to -y; if `outward` is +y the dot product is
  // negative, so b and c swap and the normal becomes +y. Only the sign matters, so `outward` need
  // not be unit length.
  void Triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 outward) {
    Vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, outward) < 0.0f) {
      std::swap(b, c);
      n = -n;
    }
    // A triangle without area has no direction of its own, and dividing by its length would give
    // NaN normals. It takes `outward` instead, or up when that is zero too, as on the side of a
    // cylinder of radius 0.
    const float len = glm::length(n);
    n = len > 1e-12f ? n / len
                     : (glm::length(outward) > 1e-12f ? glm::normalize(outward) : kVec3Up);
    for (const Vec3& v : {a, b, c}) {
      // The index is taken before the push, so it is that of the vertex about to be added.
      _triangles.push_back(static_cast<int32_t>(_vertices.size()));
      _vertices.push_back(v);
      _normals.push_back(n);
    }
  }
  // a, b, c, d around the quad.
  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward) {
    // Both halves share the a-c diagonal. Corners given out of ring order would make the halves
    // overlap.
    Triangle(a, b, c, outward);
    Triangle(a, c, d, outward);
  }
  MeshPtr Build(std::string name) {
    auto mesh = std::make_shared<Mesh>(std::move(name));
    mesh->SetVertices(_vertices);
    mesh->SetNormals(_normals);
    mesh->SetTriangles(_triangles);
    return mesh;
  }

 private:
  std::vector<Vec3> _vertices;
  std::vector<Vec3> _normals;
  std::vector<int32_t> _triangles;
};

Vec3 Centroid(Vec3 a, Vec3 b, Vec3 c) {
  return (a + b + c) / 3.0f;
}

// Angle 0 lies on +z and a quarter turn on +x.
Vec3 OnCircle(float radius, float angle, float y) {
  return {radius * std::sin(angle), y, radius * std::cos(angle)};
}

// Latitude rings of a sphere of `radius` whose equator is split at the two heights
// (equal for a sphere, apart by the cylinder length for a capsule).
MeshPtr RoundShape(std::string name, float radius, float halfCylinder, int segments,
                   int halfRings) {
  FlatBuilder b;
  auto point = [&](int ring, int seg) {
    // ring 0 is the top pole, 2 * halfRings the bottom one.
    const float lat =
        kPi * 0.5f - kPi * static_cast<float>(ring) / static_cast<float>(2 * halfRings);
    const float lon = kTwoPi * static_cast<float>(seg) / static_cast<float>(segments);
    const float y = radius * std::sin(lat) + (ring <= halfRings ? halfCylinder : -halfCylinder);
    return OnCircle(radius * std::cos(lat), lon, y);
  };
  // Nearest point of the inner axis, from which a face's outward direction is measured. A sphere
  // has no axis length, so this is its centre. `halfCylinder` must not be negative, or the clamp
  // bounds would cross.
  auto centreOf = [&](Vec3 p) {
    return Vec3{0.0f, std::clamp(p.y, -halfCylinder, halfCylinder), 0.0f};
  };
  for (int ring = 0; ring < 2 * halfRings; ++ring) {
    for (int seg = 0; seg < segments; ++seg) {
      const Vec3 a = point(ring, seg), b2 = point(ring, seg + 1);
      const Vec3 c = point(ring + 1, seg + 1), d = point(ring + 1, seg);
      const Vec3 mid = (a + b2 + c + d) * 0.25f;
      const Vec3 out = mid - centreOf(mid);
      // At a pole two of the four corners practically coincide, so one triangle is enough. A
      // sphere of 12 segments and 8 rings gets 24 pole triangles and 6 * 12 * 2 = 144 others, 168
      // in all.
      if (ring == 0) {
        b.Triangle(a, c, d, out);
      } else if (ring == 2 * halfRings - 1) {
        b.Triangle(a, b2, d, out);
      } else {
        b.Quad(a, b2, c, d, out);
      }
    }
    if (halfCylinder > 0.0f && ring == halfRings - 1) {
      // The band between the two hemispheres.
      for (int seg = 0; seg < segments; ++seg) {
        const float l0 = kTwoPi * static_cast<float>(seg) / static_cast<float>(segments);
        const float l1 = kTwoPi * static_cast<float>(seg + 1) / static_cast<float>(segments);
        const Vec3 a = OnCircle(radius, l0, halfCylinder), c = OnCircle(radius, l1, -halfCylinder);
        b.Quad(a, OnCircle(radius, l1, halfCylinder), c, OnCircle(radius, l0, -halfCylinder),
               (a + c) * 0.5f - Vec3{0.0f, 0.0f, 0.0f});
      }
    }
  }
  return b.Build(std::move(name));
}

void Fan(FlatBuilder& b, float radius, float y, int segments, Vec3 outward,
         float innerRadius = 0.0f) {
  for (int seg = 0; seg < segments; ++seg) {
    const float l0 = kTwoPi * static_cast<float>(seg) / static_cast<float>(segments);
    const float l1 = kTwoPi * static_cast<float>(seg + 1) / static_cast<float>(segments);
    // Without a hole the triangles meet at the centre; with one, each segment is a quad between
    // the two radii.
    if (innerRadius <= 0.0f) {
      b.Triangle(Vec3{0.0f, y, 0.0f}, OnCircle(radius, l0, y), OnCircle(radius, l1, y), outward);
    } else {
      b.Quad(OnCircle(innerRadius, l0, y), OnCircle(radius, l0, y), OnCircle(radius, l1, y),
             OnCircle(innerRadius, l1, y), outward);
    }
  }
}
}  // namespace

MeshPtr Primitives::Box(Vec3 size) {
  const Vec3 h{Size(size.x) * 0.5f, Size(size.y) * 0.5f, Size(size.z) * 0.5f};
  FlatBuilder b;
  // Takes corner signs of -1 or 1 and scales them by the half size.
  auto p = [&](float x, float y, float z) { return Vec3{x * h.x, y * h.y, z * h.z}; };
  b.Quad(p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1), kVec3Up);
  b.Quad(p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1), -kVec3Up);
  b.Quad(p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1), kVec3Right);
  b.Quad(p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), -kVec3Right);
  b.Quad(p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), kVec3Forward);
  b.Quad(p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1), -kVec3Forward);
  return b.Build("Box");
}

MeshPtr Primitives::Sphere(float radius, int segments, int rings) {
  // Rings are counted pole to pole; an odd count is rounded up to split at the equator.
  const int half = (std::max(rings, 2) + 1) / 2;
  // 7 and 8 rings both give a half of 4. A cylinder half-length of 0 leaves out the band between
  // the hemispheres.
  return RoundShape("Sphere", Size(radius), 0.0f, std::max(segments, 3), half);
}

MeshPtr Primitives::Capsule(float radius, float height, int segments, int capRings) {
  const float r = Size(radius);
  // The caps use up one radius at each end: radius 0.5 and height 2 leave 0.5 here. Height 0.6
  // would give -0.2, so it is held at 0 and the result is a sphere 1 high.
  const float halfCylinder = std::max(0.0f, Size(height) * 0.5f - r);
  return RoundShape("Capsule", r, halfCylinder, std::max(segments, 3), std::max(capRings, 1));
}

MeshPtr Primitives::Cylinder(float radius, float height, int segments) {
  const float r = Size(radius), hy = Size(height) * 0.5f;
  segments = std::max(segments, 3);
  FlatBuilder b;
  for (int seg = 0; seg < segments; ++seg) {
    const float l0 = kTwoPi * static_cast<float>(seg) / static_cast<float>(segments);
    const float l1 = kTwoPi * static_cast<float>(seg + 1) / static_cast<float>(segments);
    const Vec3 a = OnCircle(r, l0, hy), c = OnCircle(r, l1, -hy);
    // The sum of two opposite corners points to the middle of the segment, which is outward for
    // the side wall.
    b.Quad(a, OnCircle(r, l1, hy), c, OnCircle(r, l0, -hy), Vec3{a.x + c.x, 0.0f, a.z + c.z});
  }
  Fan(b, r, hy, segments, kVec3Up);
  Fan(b, r, -hy, segments, -kVec3Up);
  return b.Build("Cylinder");
}

MeshPtr Primitives::Cone(float radius, float height, int segments) {
  const float r = Size(radius), h = Size(height);
  segments = std::max(segments, 3);
  FlatBuilder b;
  const Vec3 apex{0.0f, h, 0.0f};
  for (int seg = 0; seg < segments; ++seg) {
    const float l0 = kTwoPi * static_cast<float>(seg) / static_cast<float>(segments);
    const float l1 = kTwoPi * static_cast<float>(seg + 1) / static_cast<float>(segments);
    const Vec3 a = OnCircle(r, l0, 0.0f), c = OnCircle(r, l1, 0.0f);
    // The centroid of a side lies at h / 3, so subtracting that height leaves a purely horizontal
    // outward direction.
    b.Triangle(apex, a, c, Centroid(apex, a, c) - Vec3{0.0f, h / 3.0f, 0.0f});
  }
  Fan(b, r, 0.0f, segments, -kVec3Up);
  return b.Build("Cone");
}

MeshPtr Primitives::Plane(float width, float depth) {
  const float x = Size(width) * 0.5f, z = Size(depth) * 0.5f;
  FlatBuilder b;
  b.Quad({-x, 0, -z}, {-x, 0, z}, {x, 0, z}, {x, 0, -z}, kVec3Up);
  return b.Build("Plane");
}

MeshPtr Primitives::Quad(float width, float height) {
  const float x = Size(width) * 0.5f, y = Size(height) * 0.5f;
  FlatBuilder b;
  // Two triangles facing one way; there is no back face.
  b.Quad({-x, -y, 0}, {-x, y, 0}, {x, y, 0}, {x, -y, 0}, -kVec3Forward);
  return b.Build("Quad");
}

MeshPtr Primitives::Crystal(float radius, float height, int sides) {
  const float r = Size(radius), h = Size(height);
  sides = std::max(sides, 3);
  const float ringY = h * 0.4f;
  const Vec3 top{0.0f, h, 0.0f}, bottom{0.0f, 0.0f, 0.0f}, centre{0.0f, ringY, 0.0f};
  FlatBuilder b;
  for (int s = 0; s < sides; ++s) {
    const float l0 = kTwoPi * static_cast<float>(s) / static_cast<float>(sides);
    const float l1 = kTwoPi * static_cast<float>(s + 1) / static_cast<float>(sides);
    const Vec3 a = OnCircle(r, l0, ringY), c = OnCircle(r, l1, ringY);
    // The ring's centre lies inside the crystal, so the direction from it to a face's centroid is
    // outward for upper and lower faces alike. Six sides give 12 triangles.
    b.Triangle(top, a, c, Centroid(top, a, c) - centre);
    b.Triangle(bottom, a, c, Centroid(bottom, a, c) - centre);
  }
  return b.Build("Crystal");
}

MeshPtr Primitives::Disc(float radius, int segments) {
  FlatBuilder b;
  Fan(b, Size(radius), 0.0f, std::max(segments, 3), kVec3Up);
  return b.Build("Disc");
}

MeshPtr Primitives::Ring(float innerRadius, float outerRadius, int segments) {
  float inner = Size(innerRadius), outer = Size(outerRadius);
  // The radii may come in either order. The swap follows the clean-up, so a NaN outer radius
  // counts as 0 and becomes the inner one.
  if (inner > outer) std::swap(inner, outer);
  FlatBuilder b;
  // A zero inner radius would collapse one triangle of each quad; keep it a sliver instead.
  Fan(b, outer, 0.0f, std::max(segments, 3), kVec3Up, std::max(inner, outer * 1e-4f));
  return b.Build("Ring");
}

}  // namespace Engine
