#include "engine/Render/Mesh.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/Core/Log.h"

namespace Engine {

namespace {

// Zeroes through plain float stores: filling with a Vec3 temporary makes GCC go through a stack
// copy per element, whose mismatched load and store sizes stall store forwarding.
void ZeroFrom(std::vector<Vec3>& v, size_t from) {
  float* p = &v.data()->x;
  for (size_t i = 3 * from; i < 3 * v.size(); ++i) p[i] = 0.0f;
}

// Whether every index lies in [0, count). One branch-free pass (min and max) that GCC
// vectorises; the mesh sizes here are thousands of indices rebuilt every frame.
bool IndicesInRange(std::span<const int32_t> indices, int64_t count) {
  int32_t lo = 0;
  int32_t hi = 0;
  if (!indices.empty()) lo = hi = indices[0];
  for (int32_t index : indices) {
    lo = index < lo ? index : lo;
    hi = index > hi ? index : hi;
  }
  return indices.empty() || (lo >= 0 && static_cast<int64_t>(hi) < count);
}

}  // namespace

void Mesh::SetVertices(std::span<const Vec3> vertices) {
  _vertices.assign(vertices.begin(), vertices.end());
  const size_t old = std::min(_normals.size(), _vertices.size());
  _normals.resize(_vertices.size());
  ZeroFrom(_normals, old);
  if (!_colors.empty() && _colors.size() != _vertices.size()) _colors.clear();
  if (!IndicesInRange(_triangles, static_cast<int64_t>(_vertices.size()))) _triangles.clear();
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
  if (IndicesInRange(indices, count)) {
    _triangles.assign(indices.begin(), indices.end());
    return true;
  }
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
  const size_t vertexCount = _vertices.size();
  _normals.resize(vertexCount);
  ZeroFrom(_normals, 0);
  const Vec3* v = _vertices.data();
  Vec3* normals = _normals.data();
  const int32_t* tri = _triangles.data();
  const size_t indexCount = _triangles.size() - _triangles.size() % 3;
  // The first corner's sum stays in registers while consecutive triangles share it (a fan
  // shares it throughout): summed through memory, every triangle would wait for the previous
  // one's store. Each vertex still receives the same additions in the same order.
  size_t held = vertexCount;
  Vec3 heldSum(0.0f);
  for (size_t t = 0; t < indexCount; t += 3) {
    const auto a = static_cast<size_t>(tri[t]);
    const auto b = static_cast<size_t>(tri[t + 1]);
    const auto c = static_cast<size_t>(tri[t + 2]);
    // The cross product's length is twice the face area, which gives the area weighting.
    const Vec3 n = glm::cross(v[b] - v[a], v[c] - v[a]);
    if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) continue;
    if (a != held) {
      if (held != vertexCount) normals[held] = heldSum;
      held = a;
      heldSum = normals[a];
    }
    heldSum += n;
    if (b == held) {
      heldSum += n;
    } else {
      normals[b] += n;
    }
    if (c == held) {
      heldSum += n;
    } else {
      normals[c] += n;
    }
  }
  if (held != vertexCount) normals[held] = heldSum;
  size_t i = 0;
#if defined(__SSE2__)
  // The same IEEE operations as the loop below (glm::length, then n / len per component), four
  // square roots and one division per vertex instead of three, so the results are identical.
  const __m128 tiny = _mm_set1_ps(1e-12f);
  for (; i + 4 <= vertexCount; i += 4) {
    Vec3* n = normals + i;
    const __m128 dots = _mm_setr_ps(glm::dot(n[0], n[0]), glm::dot(n[1], n[1]),
                                    glm::dot(n[2], n[2]), glm::dot(n[3], n[3]));
    alignas(16) float lens[4];
    _mm_store_ps(lens, _mm_sqrt_ps(dots));
    const int keep = _mm_movemask_ps(_mm_cmpgt_ps(_mm_load_ps(lens), tiny));
    for (int k = 0; k < 4; ++k) {
      if (!(keep & (1 << k))) {
        n[k] = kVec3Up;
        continue;
      }
      alignas(16) float q[4];
      _mm_store_ps(q, _mm_div_ps(_mm_setr_ps(n[k].x, n[k].y, n[k].z, 1.0f), _mm_set1_ps(lens[k])));
      n[k] = Vec3(q[0], q[1], q[2]);
    }
  }
#endif
  for (; i < vertexCount; ++i) {
    Vec3& n = normals[i];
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
