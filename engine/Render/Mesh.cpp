#include "engine/Render/Mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/Core/Log.h"

namespace Engine {

void Mesh::SetVertices(std::span<const Vec3> vertices) {
  _vertices.assign(vertices.begin(), vertices.end());
  _normals.resize(_vertices.size(), Vec3{0.0f});
  if (!_colors.empty() && _colors.size() != _vertices.size()) _colors.clear();
  const auto count = static_cast<int64_t>(_vertices.size());
  for (int32_t index : _triangles) {
    if (index >= count) {
      _triangles.clear();
      break;
    }
  }
  ++_version;
}

bool Mesh::SetTriangles(std::span<const int32_t> indices) {
  _triangles.clear();
  ++_version;
  if (indices.size() % 3 != 0) {
    Log::Error("Mesh '" + _name + "': triangle index count " + std::to_string(indices.size()) +
               " is not a multiple of 3");
    return false;
  }
  const auto count = static_cast<int64_t>(_vertices.size());
  for (int32_t index : indices) {
    if (index < 0 || index >= count) {
      Log::Error("Mesh '" + _name + "': triangle index " + std::to_string(index) +
                 " is outside the " + std::to_string(count) + " vertices");
      return false;
    }
  }
  _triangles.assign(indices.begin(), indices.end());
  return true;
}

bool Mesh::SetNormals(std::span<const Vec3> normals) {
  if (normals.size() != _vertices.size()) return false;
  _normals.assign(normals.begin(), normals.end());
  ++_version;
  return true;
}

bool Mesh::SetColors(std::span<const Rgba> colors) {
  if (!colors.empty() && colors.size() != _vertices.size()) return false;
  _colors.assign(colors.begin(), colors.end());
  ++_version;
  return true;
}

void Mesh::RecalculateNormals() {
  _normals.assign(_vertices.size(), Vec3{0.0f});
  for (size_t t = 0; t + 2 < _triangles.size(); t += 3) {
    const auto a = static_cast<size_t>(_triangles[t]);
    const auto b = static_cast<size_t>(_triangles[t + 1]);
    const auto c = static_cast<size_t>(_triangles[t + 2]);
    // The cross product's length is twice the face area, which gives the area weighting.
    const Vec3 n = glm::cross(_vertices[b] - _vertices[a], _vertices[c] - _vertices[a]);
    if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) continue;
    _normals[a] += n;
    _normals[b] += n;
    _normals[c] += n;
  }
  for (Vec3& n : _normals) {
    const float len = glm::length(n);
    n = len > 1e-12f ? n / len : kVec3Up;
  }
  ++_version;
}

void Mesh::Clear() {
  _vertices.clear();
  _triangles.clear();
  _normals.clear();
  _colors.clear();
  ++_version;
}

Vec3 Mesh::BoundsMin() const {
  if (_vertices.empty()) return Vec3{0.0f};
  Vec3 m = _vertices.front();
  for (const Vec3& v : _vertices) m = glm::min(m, v);
  return m;
}

Vec3 Mesh::BoundsMax() const {
  if (_vertices.empty()) return Vec3{0.0f};
  Vec3 m = _vertices.front();
  for (const Vec3& v : _vertices) m = glm::max(m, v);
  return m;
}

}  // namespace Engine
