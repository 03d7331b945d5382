/*
 * Stores a box or a triangle mesh in local space and converts it to world-space triangles on
 * request. The shape set last decides which data is read, and the object's transform is applied at
 * the time of the call.
 */
#include "engine/Navigation/NavMeshSource.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/Core/Transform.h"

namespace Engine {

void NavMeshSource::SetBox(Vec3 center, Vec3 size, NavMeshSourceRole role) {
  _shape = NavMeshSourceShape::Box;
  _center = center;
  _size = glm::max(size, Vec3(0.0f));
  _role = role;
}

void NavMeshSource::SetMesh(std::span<const Vec3> vertices, std::span<const int> indices,
                            NavMeshSourceRole role) {
  _shape = NavMeshSourceShape::Mesh;
  // Both arrays are copied, so the caller's spans need not outlive the call.
  _vertices.assign(vertices.begin(), vertices.end());
  _indices.assign(indices.begin(), indices.end());
  _role = role;
}

void NavMeshSource::SetArea(int area) {
  _area = std::clamp(area, 0, kAreaCount - 1);
}

void NavMeshSource::AppendWorldTriangles(std::vector<Vec3>& out) const {
  const Transform& t = GetTransform();
  if (_shape == NavMeshSourceShape::Mesh) {
    const int count = static_cast<int>(_vertices.size());
    for (size_t i = 0; i + 2 < _indices.size(); i += 3) {
      const int a = _indices[i], b = _indices[i + 1], c = _indices[i + 2];
      // Checked here because SetMesh stores indices as given; a bad triangle is dropped whole,
      // keeping the output in groups of three.
      if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
      out.push_back(t.TransformPoint(_vertices[static_cast<size_t>(a)]));
      out.push_back(t.TransformPoint(_vertices[static_cast<size_t>(b)]));
      out.push_back(t.TransformPoint(_vertices[static_cast<size_t>(c)]));
    }
    return;
  }

  const Vec3 h = _size * 0.5f;
  Vec3 corner[8];
  for (int i = 0; i < 8; ++i) {
    // Each bit of i picks a side: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 (binary 101) is
    // +x, -y, +z.
    const Vec3 local =
        _center + Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    corner[i] = t.TransformPoint(local);
  }
  // Two triangles per face; winding is fixed below against the box centre, so a mirrored
  // (negatively scaled) object still gets outward faces.
  static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                       {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  const Vec3 centre = t.TransformPoint(_center);
  for (const auto& f : kFaces) {
    const Vec3 q[4] = {corner[f[0]], corner[f[1]], corner[f[2]], corner[f[3]]};
    const Vec3 n = glm::cross(q[1] - q[0], q[2] - q[0]);
    const Vec3 mid = (q[0] + q[1] + q[2] + q[3]) * 0.25f;
    // A normal pointing towards the centre gives a negative dot product. For an unrotated,
    // unmirrored box the first face lies at -x but its cross product points to +x, so it is
    // flipped.
    const bool flip = glm::dot(n, mid - centre) < 0.0f;
    const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& tr : tri) {
      out.push_back(q[tr[0]]);
      // Swapping the last two vertices reverses the winding and keeps the same triangle.
      out.push_back(flip ? q[tr[2]] : q[tr[1]]);
      out.push_back(flip ? q[tr[1]] : q[tr[2]]);
    }
  }
}

}  // namespace Engine
