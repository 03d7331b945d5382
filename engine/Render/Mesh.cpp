#include "engine/Render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

// Each normal to unit length; +y where the sum is too short to give a direction.
void Normalize(Vec3* normals, size_t vertexCount) {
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
}

}  // namespace

void Mesh::SetVertices(std::span<const Vec3> vertices) {
  const size_t before = _vertices.size();
  _vertices.assign(vertices.begin(), vertices.end());
  const size_t old = std::min(_normals.size(), _vertices.size());
  _normals.resize(_vertices.size());
  ZeroFrom(_normals, old);
  if (!_colors.empty() && _colors.size() != _vertices.size()) _colors.clear();
  // The triangles always lie within the vertices, so only fewer vertices can strand any.
  if (_vertices.size() < before &&
      !IndicesInRange(_triangles, static_cast<int64_t>(_vertices.size())))
    _triangles.clear();
  ++_version;
}

bool Mesh::SetVerticesAndNormals(std::span<const Vec3> vertices, std::span<const Vec3> normals) {
  if (normals.size() != vertices.size()) return false;
  const size_t before = _vertices.size();
  _vertices.assign(vertices.begin(), vertices.end());
  _normals.assign(normals.begin(), normals.end());
  if (!_colors.empty() && _colors.size() != _vertices.size()) _colors.clear();
  if (_vertices.size() < before &&
      !IndicesInRange(_triangles, static_cast<int64_t>(_vertices.size())))
    _triangles.clear();
  ++_version;
  return true;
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

Mesh::VertexStorage Mesh::EditVertices(size_t count) {
  const size_t before = _vertices.size();
  _vertices.resize(count);
  _normals.resize(count);
  if (!_colors.empty() && _colors.size() != count) _colors.clear();
  if (count < before && !IndicesInRange(_triangles, static_cast<int64_t>(count))) _triangles.clear();
  ++_version;
  return {_vertices, _normals};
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
  Normalize(normals, vertexCount);
  ++_version;
}

void Mesh::FanNormals(std::span<const Vec3> vertices, std::span<Vec3> normals, size_t first,
                      size_t last) {
  const size_t n = std::min(vertices.size(), normals.size());
  last = std::min(last, n);
  if (first >= last) return;
  const Vec3* v = vertices.data();
  Vec3* out = normals.data();
  // Face k is (0, k + 1, k + 2); RecalculateNormals adds it to vertex k + 2 before face k + 1
  // does, each time onto a zeroed sum, so vertex j >= 1 gets (0 + face j - 2) + face j - 1 with
  // the faces that do not exist or are not finite left out. A sum that starts at +0 is never
  // -0, so leaving a face out is the same as adding +0 in its place, which is what the four-wide
  // pass below does; every other step is the same IEEE operation in the same order.
  const size_t faces = n >= 3 ? n - 2 : 0;
  auto face = [&](size_t k, Vec3& f) {
    f = glm::cross(v[k + 1] - v[0], v[k + 2] - v[0]);
    return std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z);
  };
  // Vertex 0 sums every face; the pass over the other vertices meets each face once, in order,
  // as the "after" face of its first vertex, and adds it on the way. Its sum runs in four lanes, face k in lane k % 4, folded as (0 + 1) + (2 + 3) at the end:
  // one long chain of dependent additions would cost more than all the other vertices.
  const bool withOrigin = first == 0;
  Vec3 originLanes[4] = {Vec3(0.0f), Vec3(0.0f), Vec3(0.0f), Vec3(0.0f)};
  size_t summed = 0;  // faces [0, summed) are in originLanes
  if (withOrigin) first = 1;
  size_t j = first;
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps();
  const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
  const __m128 signBit = _mm_set1_ps(-0.0f);
  const __m128 tiny = _mm_set1_ps(1e-12f);
  const __m128 ox = _mm_set1_ps(v[0].x), oy = _mm_set1_ps(v[0].y), oz = _mm_set1_ps(v[0].z);
  auto finite = [&](__m128 x) { return _mm_cmplt_ps(_mm_andnot_ps(signBit, x), infinity); };
  auto select = [](__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
  };
  // Vertices [i, i + 4) as x, y and z lanes: twelve consecutive floats, transposed.
  auto load4 = [](const Vec3* p, __m128& x, __m128& y, __m128& z) {
    const __m128 a = _mm_loadu_ps(&p[0].x);  // x0 y0 z0 x1
    const __m128 b = _mm_loadu_ps(&p[1].y);  // y1 z1 x2 y2
    const __m128 c = _mm_loadu_ps(&p[2].z);  // z2 x3 y3 z3
    x = _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
    y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                       _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
    z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                       _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
  };
  // Faces jj - 1 .. jj + 2 (each vertex's "after" face) as four lanes, zero where left out.
  // Indices wrap below 0 and so count as missing.
  auto faces4 = [&](size_t jj, __m128& fx, __m128& fy, __m128& fz) {
    __m128 bx, by, bz, cx, cy, cz;
    __m128 exists;
    if (jj >= 1 && jj <= n && n - jj >= 5) {
      load4(v + jj, bx, by, bz);
      load4(v + jj + 1, cx, cy, cz);
      exists = _mm_castsi128_ps(_mm_set1_epi32(-1));
    } else {
      Vec3 vb[4], vc[4];
      int bits[4];
      for (int l = 0; l < 4; ++l) {
        const size_t k = jj + size_t(l) - 1;
        const bool has = k < faces;
        vb[l] = has ? v[k + 1] : Vec3(0.0f);
        vc[l] = has ? v[k + 2] : Vec3(0.0f);
        bits[l] = has ? -1 : 0;
      }
      bx = _mm_setr_ps(vb[0].x, vb[1].x, vb[2].x, vb[3].x);
      by = _mm_setr_ps(vb[0].y, vb[1].y, vb[2].y, vb[3].y);
      bz = _mm_setr_ps(vb[0].z, vb[1].z, vb[2].z, vb[3].z);
      cx = _mm_setr_ps(vc[0].x, vc[1].x, vc[2].x, vc[3].x);
      cy = _mm_setr_ps(vc[0].y, vc[1].y, vc[2].y, vc[3].y);
      cz = _mm_setr_ps(vc[0].z, vc[1].z, vc[2].z, vc[3].z);
      exists = _mm_castsi128_ps(_mm_setr_epi32(bits[0], bits[1], bits[2], bits[3]));
    }
    const __m128 d1x = _mm_sub_ps(bx, ox), d1y = _mm_sub_ps(by, oy), d1z = _mm_sub_ps(bz, oz);
    const __m128 d2x = _mm_sub_ps(cx, ox), d2y = _mm_sub_ps(cy, oy), d2z = _mm_sub_ps(cz, oz);
    fx = _mm_sub_ps(_mm_mul_ps(d1y, d2z), _mm_mul_ps(d2y, d1z));
    fy = _mm_sub_ps(_mm_mul_ps(d1z, d2x), _mm_mul_ps(d2z, d1x));
    fz = _mm_sub_ps(_mm_mul_ps(d1x, d2y), _mm_mul_ps(d2x, d1y));
    const __m128 keep =
        _mm_and_ps(exists, _mm_and_ps(finite(fx), _mm_and_ps(finite(fy), finite(fz))));
    fx = _mm_and_ps(keep, fx);
    fy = _mm_and_ps(keep, fy);
    fz = _mm_and_ps(keep, fz);
  };
  // Lanes [c3, a0, a1, a2]: the "before" faces, one vertex behind the "after" ones.
  auto behind = [](__m128 carry, __m128 a) {
    const __m128 t = _mm_shuffle_ps(carry, a, _MM_SHUFFLE(0, 0, 3, 3));
    return _mm_shuffle_ps(t, a, _MM_SHUFFLE(2, 1, 2, 0));
  };
  __m128 laneX = zero, laneY = zero, laneZ = zero;
  if (j + 4 <= last) {
    __m128 cx, cy, cz;  // lane 3: face j - 2 (indices wrap below 0 and so count as missing)
    faces4(j - 4, cx, cy, cz);
    for (; j + 4 <= last; j += 4) {
      __m128 ax, ay, az;
      faces4(j, ax, ay, az);
      const __m128 sx = _mm_add_ps(_mm_add_ps(zero, behind(cx, ax)), ax);
      const __m128 sy = _mm_add_ps(_mm_add_ps(zero, behind(cy, ay)), ay);
      const __m128 sz = _mm_add_ps(_mm_add_ps(zero, behind(cz, az)), az);
      const __m128 len = _mm_sqrt_ps(
          _mm_add_ps(_mm_add_ps(_mm_mul_ps(sx, sx), _mm_mul_ps(sy, sy)), _mm_mul_ps(sz, sz)));
      const __m128 keep = _mm_cmpgt_ps(len, tiny);
      const __m128 nx = select(keep, _mm_div_ps(sx, len), zero);
      const __m128 ny = select(keep, _mm_div_ps(sy, len), _mm_set1_ps(1.0f));
      const __m128 nz = select(keep, _mm_div_ps(sz, len), zero);
      // Back to x y z triples: twelve consecutive floats.
      float* o = &out[j].x;
      _mm_storeu_ps(o, _mm_shuffle_ps(_mm_shuffle_ps(nx, ny, _MM_SHUFFLE(0, 0, 0, 0)),
                                      _mm_shuffle_ps(nz, nx, _MM_SHUFFLE(1, 1, 0, 0)),
                                      _MM_SHUFFLE(2, 0, 2, 0)));
      _mm_storeu_ps(o + 4, _mm_shuffle_ps(_mm_shuffle_ps(ny, nz, _MM_SHUFFLE(1, 1, 1, 1)),
                                          _mm_shuffle_ps(nx, ny, _MM_SHUFFLE(2, 2, 2, 2)),
                                          _MM_SHUFFLE(2, 0, 2, 0)));
      _mm_storeu_ps(o + 8, _mm_shuffle_ps(_mm_shuffle_ps(nz, nx, _MM_SHUFFLE(3, 3, 2, 2)),
                                          _mm_shuffle_ps(ny, nz, _MM_SHUFFLE(3, 3, 3, 3)),
                                          _MM_SHUFFLE(2, 0, 2, 0)));
      if (withOrigin && summed == j - 1) {
        // Faces j - 1 .. j + 2, lanes 0 .. 3 as j - 1 is a multiple of 4. Left-out faces are +0
        // here, which leaves a sum that started at +0 unchanged.
        laneX = _mm_add_ps(laneX, ax);
        laneY = _mm_add_ps(laneY, ay);
        laneZ = _mm_add_ps(laneZ, az);
        summed = std::min(j + 3, faces);
      }
      cx = ax;
      cy = ay;
      cz = az;
    }
  }
  if (withOrigin) {
    // The faces the range did not reach, four at a time.
    for (; summed + 4 <= faces && summed % 4 == 0; summed += 4) {
      __m128 ax, ay, az;
      faces4(summed + 1, ax, ay, az);
      laneX = _mm_add_ps(laneX, ax);
      laneY = _mm_add_ps(laneY, ay);
      laneZ = _mm_add_ps(laneZ, az);
    }
    alignas(16) float lx[4], ly[4], lz[4];
    _mm_store_ps(lx, laneX);
    _mm_store_ps(ly, laneY);
    _mm_store_ps(lz, laneZ);
    for (int l = 0; l < 4; ++l) originLanes[l] = Vec3(lx[l], ly[l], lz[l]);
  }
#endif
  Vec3 before(0.0f);  // face j - 2
  bool hasBefore = j >= 2 && j - 2 < faces && face(j - 2, before);
  for (; j < last; ++j) {
    Vec3 sum(0.0f);
    if (hasBefore) sum += before;
    Vec3 after(0.0f);  // face j - 1
    const bool hasAfter = j - 1 < faces && face(j - 1, after);
    if (hasAfter) sum += after;
    const float len = glm::length(sum);
    out[j] = len > 1e-12f ? sum / len : kVec3Up;
    before = after;
    hasBefore = hasAfter;
  }
  if (withOrigin) {
    for (size_t k = summed; k < faces; ++k) {
      Vec3 f;
      if (face(k, f)) originLanes[k % 4] += f;
    }
    const Vec3 originSum = (originLanes[0] + originLanes[1]) + (originLanes[2] + originLanes[3]);
    const float len = glm::length(originSum);
    out[0] = len > 1e-12f ? originSum / len : kVec3Up;
  }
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
