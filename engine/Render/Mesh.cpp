#include "engine/Render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/Core/Log.h"
#include "engine/Math/HotLoop.h"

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

void Mesh::Reserve(size_t vertices, size_t indices) {
  _vertices.reserve(vertices);
  _normals.reserve(vertices);
  _triangles.reserve(indices);
}

Mesh::VertexStorage Mesh::EditVertices(size_t count) {
  const size_t before = _vertices.size();
  _vertices.resize(count);
  _normals.resize(count);
  if (!_colors.empty() && _colors.size() != count) _colors.clear();
  if (count < before && !IndicesInRange(_triangles, static_cast<int64_t>(count)))
    _triangles.clear();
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

#if defined(__SSE2__)
namespace {

// Lanes [c3, a0, a1, a2]: the values one vertex behind, the last of the previous group first.
SHARD_HOT_LOOP_BODY __m128 Behind(__m128 carry, __m128 a) {
  const __m128 t = _mm_shuffle_ps(carry, a, _MM_SHUFFLE(0, 0, 3, 3));
  return _mm_shuffle_ps(t, a, _MM_SHUFFLE(2, 1, 2, 0));
}

// Mesh::FanNormals for j >= 1 over vertices [j, last), and vertex 0 when withOrigin: its four
// parts start from laneX/Y/Z, which hold faces 0 .. j - 2 already (j - 1 a multiple of 4).
// Inlined into the SSE2 entry point and, for what its eight-wide loop leaves, the AVX2 one,
// where the same operations are only encoded differently and so give the same bits.
SHARD_HOT_LOOP_BODY void FanKernel(const Vec3* v, Vec3* out, size_t n, size_t j, size_t last,
                                   bool withOrigin, __m128 laneX, __m128 laneY, __m128 laneZ) {
  const size_t faces = n >= 3 ? n - 2 : 0;
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 tiny = _mm_set1_ps(1e-12f);
  const __m128 ox = _mm_set1_ps(v[0].x), oy = _mm_set1_ps(v[0].y), oz = _mm_set1_ps(v[0].z);
  // Each group handles vertices j .. j + 3. It loads only vertices j + 1 .. j + 4, whose offsets
  // from vertex 0 are the second corners of faces j - 1 .. j + 2 (the "after" faces); the first
  // corners (vertices j .. j + 3) and the "before" faces j - 2 .. j + 1 are the same values one
  // lane behind, carried over from the previous group instead of loaded and computed again.
  __m128 dx = zero, dy = zero, dz = zero;  // lane 3: offset of vertex j
  __m128 ax = zero, ay = zero, az = zero;  // lane 3: face j - 2, +0 when left out
  __m128 bx = zero, by = zero, bz = zero;  // the group's "before" faces
  if (j < n) {
    const Vec3 d = v[j] - v[0];
    dx = _mm_set1_ps(d.x);
    dy = _mm_set1_ps(d.y);
    dz = _mm_set1_ps(d.z);
  }
  if (j >= 2 && j - 2 < faces) {
    const Vec3 f = glm::cross(v[j - 1] - v[0], v[j] - v[0]);
    if (std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z)) {
      ax = _mm_set1_ps(f.x);
      ay = _mm_set1_ps(f.y);
      az = _mm_set1_ps(f.z);
    }
  }
  // Faces jj - 1 .. jj + 2 into a*, "before" faces into b*, the offsets of vertices jj + 1 ..
  // jj + 4 into d* for the next group. Needs 1 <= jj < n; a group the fan ends in must say so.
  auto group = [&](size_t jj, bool fanEnds) SHARD_HOT_LOOP_INLINE {
    __m128 p0, p1, p2;  // x1 y1 z1 x2 | y2 z2 x3 y3 | z3 x4 y4 z4 (vertices jj + 1 .. jj + 4)
    __m128 exists = _mm_castsi128_ps(_mm_set1_epi32(-1));
    if (!fanEnds) {
      const float* p = &v[jj + 1].x;
      p0 = _mm_loadu_ps(p);
      p1 = _mm_loadu_ps(p + 4);
      p2 = _mm_loadu_ps(p + 8);
    } else {
      // The missing corners read as zero and their faces are left out.
      alignas(16) float p[12] = {};
      const size_t have = n - jj - 1;  // 0 .. 3
      if (have > 0) std::memcpy(p, v + jj + 1, have * sizeof(Vec3));
      p0 = _mm_load_ps(p);
      p1 = _mm_load_ps(p + 4);
      p2 = _mm_load_ps(p + 8);
      alignas(16) static constexpr int32_t kLanes[4][4] = {
          {0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}};
      exists = _mm_load_ps(reinterpret_cast<const float*>(kLanes[have]));
    }
    // Five shuffles for the transpose to x, y and z lanes.
    const __m128 q = _mm_shuffle_ps(p1, p2, _MM_SHUFFLE(2, 1, 3, 2));  // x3 y3 x4 y4
    const __m128 r = _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(1, 0, 2, 1));  // y1 z1 y2 z2
    const __m128 d2x = _mm_sub_ps(_mm_shuffle_ps(p0, q, _MM_SHUFFLE(2, 0, 3, 0)), ox);
    const __m128 d2y = _mm_sub_ps(_mm_shuffle_ps(r, q, _MM_SHUFFLE(3, 1, 2, 0)), oy);
    const __m128 d2z = _mm_sub_ps(_mm_shuffle_ps(r, p2, _MM_SHUFFLE(3, 0, 3, 1)), oz);
    const __m128 d1x = Behind(dx, d2x), d1y = Behind(dy, d2y), d1z = Behind(dz, d2z);
    dx = d2x;
    dy = d2y;
    dz = d2z;
    __m128 fx = _mm_sub_ps(_mm_mul_ps(d1y, d2z), _mm_mul_ps(d2y, d1z));
    __m128 fy = _mm_sub_ps(_mm_mul_ps(d1z, d2x), _mm_mul_ps(d2z, d1x));
    __m128 fz = _mm_sub_ps(_mm_mul_ps(d1x, d2y), _mm_mul_ps(d2x, d1y));
    // A face that is not finite makes the sum of its components infinite or NaN, and so t - t
    // NaN; a finite face whose sum overflows only sends the group the long way, which is exact.
    const __m128 t = _mm_add_ps(_mm_add_ps(fx, fy), fz);
    if (fanEnds || _mm_movemask_ps(_mm_cmpunord_ps(_mm_sub_ps(t, t), zero)) != 0) {
      // f - f is +0 for a finite f and NaN otherwise, and a NaN carries through the sum.
      const __m128 finite = _mm_cmpeq_ps(
          _mm_add_ps(_mm_add_ps(_mm_sub_ps(fx, fx), _mm_sub_ps(fy, fy)), _mm_sub_ps(fz, fz)), zero);
      const __m128 keep = _mm_and_ps(exists, finite);
      fx = _mm_and_ps(keep, fx);
      fy = _mm_and_ps(keep, fy);
      fz = _mm_and_ps(keep, fz);
    }
    bx = Behind(ax, fx);
    by = Behind(ay, fy);
    bz = Behind(az, fz);
    ax = fx;
    ay = fy;
    az = fz;
  };
  // Vertices jj .. jj + 3 from the group's faces, as RecalculateNormals' Normalize does it. With
  // rangeEnds only the vertices before `last` are written: the rest may be another thread's.
  auto emit = [&](size_t jj, bool rangeEnds) SHARD_HOT_LOOP_INLINE {
    const __m128 sx = _mm_add_ps(_mm_add_ps(zero, bx), ax);
    const __m128 sy = _mm_add_ps(_mm_add_ps(zero, by), ay);
    const __m128 sz = _mm_add_ps(_mm_add_ps(zero, bz), az);
    const __m128 len = _mm_sqrt_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(sx, sx), _mm_mul_ps(sy, sy)), _mm_mul_ps(sz, sz)));
    // The sum is finite or infinite, never NaN, so "not <=" is ">" here.
    const __m128 keep = _mm_cmpnle_ps(len, tiny);
    // Where the sum is too short, +y: x and z are the masked +0 and y is 1.
    const __m128 nx = _mm_and_ps(keep, _mm_div_ps(sx, len));
    const __m128 ny = _mm_or_ps(_mm_and_ps(keep, _mm_div_ps(sy, len)), _mm_andnot_ps(keep, one));
    const __m128 nz = _mm_and_ps(keep, _mm_div_ps(sz, len));
    // Back to x y z triples, six shuffles: t holds x0 x2 y0 y2, u z0 z2 x1 x3, w y1 y3 z1 z3.
    const __m128 t = _mm_shuffle_ps(nx, ny, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 u = _mm_shuffle_ps(nz, nx, _MM_SHUFFLE(3, 1, 2, 0));
    const __m128 w = _mm_shuffle_ps(ny, nz, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 o0 = _mm_shuffle_ps(t, u, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 o1 = _mm_shuffle_ps(w, t, _MM_SHUFFLE(3, 1, 2, 0));
    const __m128 o2 = _mm_shuffle_ps(u, w, _MM_SHUFFLE(3, 1, 3, 1));
    if (!rangeEnds) {
      float* o = &out[jj].x;
      _mm_storeu_ps(o, o0);
      _mm_storeu_ps(o + 4, o1);
      _mm_storeu_ps(o + 8, o2);
    } else {
      alignas(16) float o[12];
      _mm_store_ps(o, o0);
      _mm_store_ps(o + 4, o1);
      _mm_store_ps(o + 8, o2);
      std::memcpy(out + jj, o, (last - jj) * sizeof(Vec3));
    }
  };
  // Vertex 0's lanes: faces jj - 1 .. jj + 2 are lanes 0 .. 3 as jj - 1 is a multiple of 4.
  // Left-out faces are +0 here, which leaves a sum that started at +0 unchanged.
  auto addToOrigin = [&]() SHARD_HOT_LOOP_INLINE {
    laneX = _mm_add_ps(laneX, ax);
    laneY = _mm_add_ps(laneY, ay);
    laneZ = _mm_add_ps(laneZ, az);
  };
  // Whole groups: the range and the fan go on past them.
  const size_t wholeEnd = std::min(last, n - 1);
  if (withOrigin) {
#pragma GCC unroll 2
    for (; j + 4 <= wholeEnd; j += 4) {
      group(j, false);
      addToOrigin();
      emit(j, false);
    }
  } else {
#pragma GCC unroll 2
    for (; j + 4 <= wholeEnd; j += 4) {
      group(j, false);
      emit(j, false);
    }
  }
  if (j < last) {
    group(j, j + 4 >= n);
    if (withOrigin) addToOrigin();
    emit(j, true);
    j += 4;
  }
  if (withOrigin) {
    // The faces the range did not reach.
    for (; j + 1 < n; j += 4) {
      group(j, j + 4 >= n);
      addToOrigin();
    }
    alignas(16) float lx[4], ly[4], lz[4];
    _mm_store_ps(lx, laneX);
    _mm_store_ps(ly, laneY);
    _mm_store_ps(lz, laneZ);
    const Vec3 originSum = (Vec3(lx[0], ly[0], lz[0]) + Vec3(lx[1], ly[1], lz[1])) +
                           (Vec3(lx[2], ly[2], lz[2]) + Vec3(lx[3], ly[3], lz[3]));
    const float len = glm::length(originSum);
    out[0] = len > 1e-12f ? originSum / len : kVec3Up;
  }
}

void FanKernelSse2(const Vec3* v, Vec3* out, size_t n, size_t j, size_t last, bool withOrigin) {
  const __m128 zero = _mm_setzero_ps();
  FanKernel(v, out, n, j, last, withOrigin, zero, zero, zero);
}

#if defined(SHARD_HOT_LOOP_HAS_AVX2)
std::atomic<bool> g_flatFansAllowed{true};

// Lanes [c7, a0 .. a6]. The carry is the previous group's `rotated`, whose lane 0 is its a7.
SHARD_HOT_LOOP_AVX2_INLINE __m256 Behind8(__m256 carry, __m256 a, __m256& rotated) {
  rotated = _mm256_permutevar8x32_ps(a, _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6));
  return _mm256_blend_ps(rotated, carry, 0x01);
}

// Eight vertices from `at` apart by axis, vertices 0 .. 3 in the low half, 4 .. 7 in the high.
SHARD_HOT_LOOP_AVX2_INLINE void Load8(const Vec3* at, __m256& x, __m256& y, __m256& z) {
  const float* p = &at->x;
  const __m256 p0 = _mm256_loadu2_m128(p + 12, p);
  const __m256 p1 = _mm256_loadu2_m128(p + 16, p + 4);
  const __m256 p2 = _mm256_loadu2_m128(p + 20, p + 8);
  const __m256 q = _mm256_shuffle_ps(p1, p2, _MM_SHUFFLE(2, 1, 3, 2));
  const __m256 r = _mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(1, 0, 2, 1));
  x = _mm256_shuffle_ps(p0, q, _MM_SHUFFLE(2, 0, 3, 0));
  y = _mm256_shuffle_ps(r, q, _MM_SHUFFLE(3, 1, 2, 0));
  z = _mm256_shuffle_ps(r, p2, _MM_SHUFFLE(3, 0, 3, 1));
}

// The y of the eight faces that end at vertices p[0] .. p[7] of a level fan, each face formed with
// the vertex before it (the carries dx, dz hold the last offset from the apex and move on by
// eight). Vertices whose y's bits are not wantY's are marked in otherY.
SHARD_HOT_LOOP_AVX2_INLINE __m256 FlatFaceY8(const Vec3* at, __m256 vox, __m256 voz, __m256i wantY,
                                             __m256i& otherY, __m256& dx, __m256& dz) {
  __m256 x, y, z;
  Load8(at, x, y, z);
  const __m256 d2x = _mm256_sub_ps(x, vox);
  const __m256 d2z = _mm256_sub_ps(z, voz);
  otherY = _mm256_or_si256(otherY, _mm256_xor_si256(_mm256_castps_si256(y), wantY));
  const __m256 d1x = Behind8(dx, d2x, dx), d1z = Behind8(dz, d2z, dz);
  return _mm256_sub_ps(_mm256_mul_ps(d1z, d2x), _mm256_mul_ps(d2z, d1x));
}

// Fans whose vertices all have one y, the cones as they are cast (flat rays from the apex, in a
// node that is only turned about y). There every offset from vertex 0 has a y of +0 (a finite
// value minus itself), so the general kernel's face k is
//   x = (+0 * d2z) - (+0 * d1z), z = (d1x * +0) - (d2x * +0): each +0 or -0 for finite offsets,
//   y = d1z * d2x - d2z * d1x,
// and a face is left out exactly when its y is not finite: a non-finite offset component makes
// one of y's products infinite or NaN (inf * 0 is NaN), so y is not finite either, and with
// finite offsets x and z are zeros. Every sum starts at +0 and +0 + -0 is +0, so each vertex's
// sum (and vertex 0's four parts) has x and z of +0: its squared length is y * y exactly
// (+0 + q and q + +0 are q, overflow and underflow included), x / len and z / len are +0 (or
// masked to +0), and only y's square root, comparison with 1e-12 and division remain.
// Those need not be done either while |y| < 2^63: then y * y neither overflows nor, where
// |y| > 1e-12, falls below the normal range, and the correctly rounded square root of the
// correctly rounded square of a binary float is the float's magnitude, so len is |y| and the
// normal's y is y / |y| = -1 where y < -1e-12 and +1 otherwise (for |y| <= 1e-12 the length is at
// most 1e-12 even where the square is subnormal, and the general kernel gives +y). Groups with a
// larger or non-finite face take the general kernel's operations on y. So this writes the
// general kernel's bits with the x and z work left out.
// The y of every vertex read is compared bit for bit with vertex 0's (so -0 against +0 counts as
// another y, since -0 - +0 is -0); vertex 0's y must be finite. Where they differ it returns
// false, having perhaps written part of [j, last), for the general kernel to redo.
// Needs j >= 1 and n >= 10; the vertices' loop runs eight at a time where j + 8 <= min(last,
// n - 1), and vertex 0's faces beyond the range eight at a time as well.
template <bool withOrigin>
SHARD_HOT_LOOP_AVX2 bool FlatFanAvx2(const Vec3* v, Vec3* out, size_t n, size_t j, size_t last) {
  const float y0 = v[0].y;
  if (!std::isfinite(y0)) return false;
  uint32_t yBits;
  std::memcpy(&yBits, &y0, sizeof yBits);
  auto sameY = [&](size_t i) {
    uint32_t bits;
    std::memcpy(&bits, &v[i].y, sizeof bits);
    return bits == yBits;
  };
  const size_t wholeEnd = std::min(last, n - 1);
  // A sloped fan is told at once by a few vertices, before any work is done twice. Only vertices
  // this call reads anyway: a range of a fan cut into pieces reads none beyond its own and the
  // apex, and other threads may be writing those while it runs. Vertex 0's sum reads them all.
  if (!sameY(j) || !sameY(wholeEnd) || !sameY(j + (wholeEnd - j) / 2) ||
      (withOrigin && (!sameY(n - 1) || !sameY(n / 2))))
    return false;
  const size_t faces = n - 2;
  const float ox = v[0].x, oz = v[0].z;
  constexpr float kPlain = 0x1p62f;  // faces below this in size give sums below 2^63
  bool others = false;               // a vertex of another y among those read
  // Face k's y, +0 when it is left out.
  auto faceY = [&](size_t k) {
    others |= !sameY(k + 1) || !sameY(k + 2);
    const float ax = v[k + 1].x - ox, az = v[k + 1].z - oz;
    const float bx = v[k + 2].x - ox, bz = v[k + 2].z - oz;
    const float f = az * bx - bz * ax;
    return std::isfinite(f) ? f : 0.0f;
  };
  // Vertex 0's parts, face k in part k % 4.
  alignas(16) float parts[4] = {};
  {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 tiny = _mm256_set1_ps(1e-12f);
    const __m256 minusTiny = _mm256_set1_ps(-1e-12f);
    const __m256 plain = _mm256_set1_ps(kPlain);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 vox = _mm256_set1_ps(ox), voz = _mm256_set1_ps(oz);
    const __m256i wantY = _mm256_set1_epi32(static_cast<int32_t>(yBits));
    // Lane 0 of each carry: vertex j's offset, face j - 2's y.
    __m256 dx = _mm256_set1_ps(v[j].x - ox), dz = _mm256_set1_ps(v[j].z - oz);
    const float before = j >= 2 && j - 2 < faces ? faceY(j - 2) : 0.0f;
    __m256 ay = _mm256_set1_ps(before);
    bool plainBefore = std::fabs(before) < kPlain;
    __m256i otherY = _mm256_setzero_si256();
    __m128 laneY = _mm_setzero_ps();
    // Vertex i's y at float 3i + 1: where the eight y's go among the 24 floats stored.
    const __m256i to0 = _mm256_setr_epi32(0, 0, 0, 0, 1, 0, 0, 2);
    const __m256i to1 = _mm256_setr_epi32(0, 0, 3, 0, 0, 4, 0, 0);
    const __m256i to2 = _mm256_setr_epi32(5, 0, 0, 6, 0, 0, 7, 0);
    const __m256 at0 = _mm256_castsi256_ps(_mm256_setr_epi32(0, -1, 0, 0, -1, 0, 0, -1));
    const __m256 at1 = _mm256_castsi256_ps(_mm256_setr_epi32(0, 0, -1, 0, 0, -1, 0, 0));
    const __m256 at2 = _mm256_castsi256_ps(_mm256_setr_epi32(-1, 0, 0, -1, 0, 0, -1, 0));
    for (; j + 8 <= wholeEnd; j += 8) {
      __m256 fy = FlatFaceY8(&v[j + 1], vox, voz, wantY, otherY, dx, dz);
      // Not below kPlain, or NaN: the group goes the general way.
      const bool plainGroup =
          _mm256_movemask_ps(_mm256_cmp_ps(_mm256_andnot_ps(sign, fy), plain, _CMP_LT_OQ)) == 0xFF;
      if (!plainGroup) {
        const __m256 finite = _mm256_cmp_ps(_mm256_sub_ps(fy, fy), zero, _CMP_EQ_OQ);
        fy = _mm256_and_ps(finite, fy);
      }
      const __m256 by = Behind8(ay, fy, ay);
      if constexpr (withOrigin)
        laneY =
            _mm_add_ps(_mm_add_ps(laneY, _mm256_castps256_ps128(fy)), _mm256_extractf128_ps(fy, 1));
      const __m256 sy = _mm256_add_ps(_mm256_add_ps(zero, by), fy);
      __m256 ny;
      if (plainGroup && plainBefore) {
        ny = _mm256_or_ps(one, _mm256_and_ps(_mm256_cmp_ps(sy, minusTiny, _CMP_LT_OQ), sign));
      } else {
        const __m256 len = _mm256_sqrt_ps(_mm256_mul_ps(sy, sy));
        const __m256 keep = _mm256_cmp_ps(len, tiny, _CMP_GT_OQ);
        ny = _mm256_or_ps(_mm256_and_ps(keep, _mm256_div_ps(sy, len)), _mm256_andnot_ps(keep, one));
      }
      plainBefore = plainGroup;
      float* o = &out[j].x;
      _mm256_storeu_ps(o, _mm256_and_ps(_mm256_permutevar8x32_ps(ny, to0), at0));
      _mm256_storeu_ps(o + 8, _mm256_and_ps(_mm256_permutevar8x32_ps(ny, to1), at1));
      _mm256_storeu_ps(o + 16, _mm256_and_ps(_mm256_permutevar8x32_ps(ny, to2), at2));
    }
    others |= _mm256_testz_si256(otherY, otherY) == 0;
    _mm_store_ps(parts, laneY);
  }
  // The rest one vertex at a time, with the general kernel's operations on single floats.
  float before = j >= 2 && j - 2 < faces ? faceY(j - 2) : 0.0f;
  size_t nextFace = j - 1;
  for (; j < last; ++j) {
    float after = 0.0f;
    if (j - 1 < faces) {
      after = faceY(j - 1);
      parts[(j - 1) % 4] += after;
      nextFace = j;
    }
    const float sy = (0.0f + before) + after;
    const float len = std::sqrt(sy * sy);
    out[j] = Vec3(0.0f, len > 1e-12f ? sy / len : 1.0f, 0.0f);
    before = after;
  }
  if constexpr (withOrigin) {
    size_t k = nextFace;
    for (; k < faces && k % 4 != 0; ++k) parts[k % 4] += faceY(k);
    // Faces k .. k + 7 from vertices k + 1 .. k + 9, as the vertices' loop forms them: their
    // halves go into the parts low half first, which keeps each part's order of additions.
    if (k + 8 <= faces) {
      const __m256 zero = _mm256_setzero_ps();
      const __m256 vox = _mm256_set1_ps(ox), voz = _mm256_set1_ps(oz);
      const __m256i wantY = _mm256_set1_epi32(static_cast<int32_t>(yBits));
      __m256 dx = _mm256_set1_ps(v[k + 1].x - ox), dz = _mm256_set1_ps(v[k + 1].z - oz);
      __m256i otherY = _mm256_setzero_si256();
      __m128 laneY = _mm_load_ps(parts);
      others |= !sameY(k + 1);
      for (; k + 8 <= faces; k += 8) {
        __m256 fy = FlatFaceY8(&v[k + 2], vox, voz, wantY, otherY, dx, dz);
        fy = _mm256_and_ps(_mm256_cmp_ps(_mm256_sub_ps(fy, fy), zero, _CMP_EQ_OQ), fy);
        laneY =
            _mm_add_ps(_mm_add_ps(laneY, _mm256_castps256_ps128(fy)), _mm256_extractf128_ps(fy, 1));
      }
      others |= _mm256_testz_si256(otherY, otherY) == 0;
      _mm_store_ps(parts, laneY);
    }
    for (; k < faces; ++k) parts[k % 4] += faceY(k);
    if (others) return false;
    const Vec3 originSum = (Vec3(0.0f, parts[0], 0.0f) + Vec3(0.0f, parts[1], 0.0f)) +
                           (Vec3(0.0f, parts[2], 0.0f) + Vec3(0.0f, parts[3], 0.0f));
    const float len = glm::length(originSum);
    out[0] = len > 1e-12f ? originSum / len : kVec3Up;
  }
  return !others;
}

// The four-wide kernel's steps on eight vertices at a time (the shuffles work within each half,
// so the transposes are the same), then the four-wide kernel for what is left: about half the
// instructions per vertex, and three-operand encodings spare the register copies that SSE2's
// two-operand forms need. No FMA: every product and sum must round on its own.
SHARD_HOT_LOOP_AVX2 void FanKernelAvx2(const Vec3* v, Vec3* out, size_t n, size_t j, size_t last,
                                       bool withOrigin) {
  __m128 laneX = _mm_setzero_ps(), laneY = _mm_setzero_ps(), laneZ = _mm_setzero_ps();
  const size_t wholeEnd = std::min(last, n - 1);
  if ((j + 8 <= wholeEnd || (withOrigin && n >= 18)) &&
      g_flatFansAllowed.load(std::memory_order_relaxed) &&
      (withOrigin ? FlatFanAvx2<true>(v, out, n, j, last) : FlatFanAvx2<false>(v, out, n, j, last)))
    return;
  if (j + 8 <= wholeEnd) {
    const size_t faces = n - 2;  // n >= 10 here
    const __m256 zero = _mm256_setzero_ps();
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 tiny = _mm256_set1_ps(1e-12f);
    const __m256 ox = _mm256_set1_ps(v[0].x), oy = _mm256_set1_ps(v[0].y),
                 oz = _mm256_set1_ps(v[0].z);
    // Lane 0 of each carry: vertex j's offset, face j - 2 (+0 when left out).
    const Vec3 d = v[j] - v[0];
    __m256 dx = _mm256_set1_ps(d.x), dy = _mm256_set1_ps(d.y), dz = _mm256_set1_ps(d.z);
    __m256 ax = zero, ay = zero, az = zero;
    if (j >= 2 && j - 2 < faces) {
      const Vec3 f = glm::cross(v[j - 1] - v[0], v[j] - v[0]);
      if (std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z)) {
        ax = _mm256_set1_ps(f.x);
        ay = _mm256_set1_ps(f.y);
        az = _mm256_set1_ps(f.z);
      }
    }
    for (; j + 8 <= wholeEnd; j += 8) {
      // Vertices j + 1 .. j + 4 in the low half, j + 5 .. j + 8 in the high half.
      __m256 px, py, pz;
      Load8(&v[j + 1], px, py, pz);
      const __m256 d2x = _mm256_sub_ps(px, ox);
      const __m256 d2y = _mm256_sub_ps(py, oy);
      const __m256 d2z = _mm256_sub_ps(pz, oz);
      const __m256 d1x = Behind8(dx, d2x, dx), d1y = Behind8(dy, d2y, dy),
                   d1z = Behind8(dz, d2z, dz);
      __m256 fx = _mm256_sub_ps(_mm256_mul_ps(d1y, d2z), _mm256_mul_ps(d2y, d1z));
      __m256 fy = _mm256_sub_ps(_mm256_mul_ps(d1z, d2x), _mm256_mul_ps(d2z, d1x));
      __m256 fz = _mm256_sub_ps(_mm256_mul_ps(d1x, d2y), _mm256_mul_ps(d2x, d1y));
      const __m256 t = _mm256_add_ps(_mm256_add_ps(fx, fy), fz);
      if (_mm256_movemask_ps(_mm256_cmp_ps(_mm256_sub_ps(t, t), zero, _CMP_UNORD_Q)) != 0) {
        const __m256 finite =
            _mm256_cmp_ps(_mm256_add_ps(_mm256_add_ps(_mm256_sub_ps(fx, fx), _mm256_sub_ps(fy, fy)),
                                        _mm256_sub_ps(fz, fz)),
                          zero, _CMP_EQ_OQ);
        fx = _mm256_and_ps(finite, fx);
        fy = _mm256_and_ps(finite, fy);
        fz = _mm256_and_ps(finite, fz);
      }
      const __m256 bx = Behind8(ax, fx, ax), by = Behind8(ay, fy, ay), bz = Behind8(az, fz, az);
      if (withOrigin) {
        // Faces j - 1 .. j + 6: lanes 0 .. 3 twice over, the low half first.
        laneX =
            _mm_add_ps(_mm_add_ps(laneX, _mm256_castps256_ps128(fx)), _mm256_extractf128_ps(fx, 1));
        laneY =
            _mm_add_ps(_mm_add_ps(laneY, _mm256_castps256_ps128(fy)), _mm256_extractf128_ps(fy, 1));
        laneZ =
            _mm_add_ps(_mm_add_ps(laneZ, _mm256_castps256_ps128(fz)), _mm256_extractf128_ps(fz, 1));
      }
      const __m256 sx = _mm256_add_ps(_mm256_add_ps(zero, bx), fx);
      const __m256 sy = _mm256_add_ps(_mm256_add_ps(zero, by), fy);
      const __m256 sz = _mm256_add_ps(_mm256_add_ps(zero, bz), fz);
      const __m256 len = _mm256_sqrt_ps(_mm256_add_ps(
          _mm256_add_ps(_mm256_mul_ps(sx, sx), _mm256_mul_ps(sy, sy)), _mm256_mul_ps(sz, sz)));
      const __m256 keep = _mm256_cmp_ps(len, tiny, _CMP_GT_OQ);
      const __m256 nx = _mm256_and_ps(keep, _mm256_div_ps(sx, len));
      const __m256 ny =
          _mm256_or_ps(_mm256_and_ps(keep, _mm256_div_ps(sy, len)), _mm256_andnot_ps(keep, one));
      const __m256 nz = _mm256_and_ps(keep, _mm256_div_ps(sz, len));
      const __m256 tt = _mm256_shuffle_ps(nx, ny, _MM_SHUFFLE(2, 0, 2, 0));
      const __m256 u = _mm256_shuffle_ps(nz, nx, _MM_SHUFFLE(3, 1, 2, 0));
      const __m256 w = _mm256_shuffle_ps(ny, nz, _MM_SHUFFLE(3, 1, 3, 1));
      const __m256 o0 = _mm256_shuffle_ps(tt, u, _MM_SHUFFLE(2, 0, 2, 0));
      const __m256 o1 = _mm256_shuffle_ps(w, tt, _MM_SHUFFLE(3, 1, 2, 0));
      const __m256 o2 = _mm256_shuffle_ps(u, w, _MM_SHUFFLE(3, 1, 3, 1));
      // Each half holds four vertices' twelve floats; the halves go back in memory order.
      float* o = &out[j].x;
      _mm256_storeu_ps(o, _mm256_permute2f128_ps(o0, o1, 0x20));
      _mm256_storeu_ps(o + 8, _mm256_permute2f128_ps(o2, o0, 0x30));
      _mm256_storeu_ps(o + 16, _mm256_permute2f128_ps(o1, o2, 0x31));
    }
  }
  FanKernel(v, out, n, j, last, withOrigin, laneX, laneY, laneZ);
}

#endif

void FanKernelChosen(const Vec3* v, Vec3* out, size_t n, size_t j, size_t last, bool withOrigin) {
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
  if (HotLoop::Avx2()) return FanKernelAvx2(v, out, n, j, last, withOrigin);
#endif
  FanKernelSse2(v, out, n, j, last, withOrigin);
}

}  // namespace
#endif

void Mesh::AllowFlatFans([[maybe_unused]] bool allowed) {
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
  g_flatFansAllowed.store(allowed, std::memory_order_relaxed);
#endif
}

void Mesh::FanNormals(std::span<const Vec3> vertices, std::span<Vec3> normals, size_t first,
                      size_t last) {
  const size_t n = std::min(vertices.size(), normals.size());
  last = std::min(last, n);
  if (first >= last) return;
  // Face k is (0, k + 1, k + 2); RecalculateNormals adds it to vertex k + 2 before face k + 1
  // does, each time onto a zeroed sum, so vertex j >= 1 gets (0 + face j - 2) + face j - 1 with
  // the faces that do not exist or are not finite left out. A sum that starts at +0 is never
  // -0, so leaving a face out is the same as adding +0 in its place, which is what the four-wide
  // pass does; every other step is the same IEEE operation in the same order.
  // Vertex 0 sums every face. Its sum runs in four lanes, face k in lane k % 4, folded as
  // (0 + 1) + (2 + 3) at the end: one long chain of dependent additions would cost more than all
  // the other vertices. The lanes see the same faces in the same order however the other
  // vertices are split into ranges, so vertex 0 never depends on the split.
  const bool withOrigin = first == 0;
  size_t j = withOrigin ? 1 : first;
#if defined(__SSE2__)
  FanKernelChosen(vertices.data(), normals.data(), n, j, last, withOrigin);
#else
  const Vec3* v = vertices.data();
  Vec3* out = normals.data();
  const size_t faces = n >= 3 ? n - 2 : 0;
  auto face = [&](size_t k, Vec3& f) {
    f = glm::cross(v[k + 1] - v[0], v[k + 2] - v[0]);
    return std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z);
  };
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
    Vec3 originLanes[4] = {Vec3(0.0f), Vec3(0.0f), Vec3(0.0f), Vec3(0.0f)};
    for (size_t k = 0; k < faces; ++k) {
      Vec3 f;
      if (face(k, f)) originLanes[k % 4] += f;
    }
    const Vec3 originSum = (originLanes[0] + originLanes[1]) + (originLanes[2] + originLanes[3]);
    const float len = glm::length(originSum);
    out[0] = len > 1e-12f ? originSum / len : kVec3Up;
  }
#endif
}

size_t Mesh::FanBlockCount(size_t vertexCount) {
  const size_t faces = vertexCount >= 3 ? vertexCount - 2 : 0;
  return (faces + kFanBlockFaces - 1) / kFanBlockFaces;
}

namespace {

// Faces [k0, k1) of the fan summed in four parts, face k in part k % 4 (k0 is a multiple of 4).
SHARD_HOT_LOOP_BODY Vec3 FanBlockSumBody(const Vec3* v, size_t k0, size_t k1) {
  Vec3 parts[4] = {Vec3(0.0f), Vec3(0.0f), Vec3(0.0f), Vec3(0.0f)};
  size_t k = k0;
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps();
  const __m128 ox = _mm_set1_ps(v[0].x), oy = _mm_set1_ps(v[0].y), oz = _mm_set1_ps(v[0].z);
  __m128 sx = zero, sy = zero, sz = zero;
  // Four vertices from p on as x, y and z lanes, less vertex 0: twelve floats, transposed.
  auto corners = [&](const Vec3* p, __m128& x, __m128& y, __m128& z) {
    const __m128 a = _mm_loadu_ps(&p[0].x);  // x0 y0 z0 x1
    const __m128 b = _mm_loadu_ps(&p[1].y);  // y1 z1 x2 y2
    const __m128 c = _mm_loadu_ps(&p[2].z);  // z2 x3 y3 z3
    x = _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
    y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                       _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
    z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                       _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
    x = _mm_sub_ps(x, ox);
    y = _mm_sub_ps(y, oy);
    z = _mm_sub_ps(z, oz);
  };
  for (; k + 4 <= k1; k += 4) {
    __m128 bx, by, bz, cx, cy, cz;
    corners(v + k + 1, bx, by, bz);
    corners(v + k + 2, cx, cy, cz);
    // glm::cross, lane by lane.
    __m128 fx = _mm_sub_ps(_mm_mul_ps(by, cz), _mm_mul_ps(cy, bz));
    __m128 fy = _mm_sub_ps(_mm_mul_ps(bz, cx), _mm_mul_ps(cz, bx));
    __m128 fz = _mm_sub_ps(_mm_mul_ps(bx, cy), _mm_mul_ps(cx, by));
    // f - f is +0 for a finite f and NaN otherwise; a face left out adds +0.
    const __m128 finite = _mm_cmpeq_ps(
        _mm_add_ps(_mm_add_ps(_mm_sub_ps(fx, fx), _mm_sub_ps(fy, fy)), _mm_sub_ps(fz, fz)), zero);
    sx = _mm_add_ps(sx, _mm_and_ps(finite, fx));
    sy = _mm_add_ps(sy, _mm_and_ps(finite, fy));
    sz = _mm_add_ps(sz, _mm_and_ps(finite, fz));
  }
  alignas(16) float lx[4], ly[4], lz[4];
  _mm_store_ps(lx, sx);
  _mm_store_ps(ly, sy);
  _mm_store_ps(lz, sz);
  for (int l = 0; l < 4; ++l) parts[l] = Vec3(lx[l], ly[l], lz[l]);
#endif
  for (; k < k1; ++k) {
    const Vec3 f = glm::cross(v[k + 1] - v[0], v[k + 2] - v[0]);
    if (std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z)) parts[k % 4] += f;
  }
  return (parts[0] + parts[1]) + (parts[2] + parts[3]);
}
SHARD_HOT_LOOP_DISPATCH(Vec3, FanBlockSum, (const Vec3* v, size_t k0, size_t k1), (v, k0, k1))

}  // namespace

void Mesh::FanBlockSums(std::span<const Vec3> vertices, size_t firstBlock, size_t endBlock,
                        std::span<Vec3> sums) {
  const size_t n = vertices.size();
  const size_t faces = n >= 3 ? n - 2 : 0;
  endBlock = std::min({endBlock, FanBlockCount(n), sums.size()});
  for (size_t b = firstBlock; b < endBlock; ++b) {
    const size_t k0 = b * kFanBlockFaces;
    sums[b] = FanBlockSum(vertices.data(), k0, std::min(k0 + kFanBlockFaces, faces));
  }
}

Vec3 Mesh::FanOriginNormal(std::span<const Vec3> sums) {
  Vec3 total(0.0f);
  for (const Vec3& s : sums) total += s;
  const float len = glm::length(total);
  return len > 1e-12f ? total / len : kVec3Up;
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
