#include "game/ViewFields/ViewFieldCalculationsJob.h"

#include <algorithm>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/Math/HotLoop.h"

namespace ViewFields {

namespace {

#if defined(__SSE2__)
// The kernels are built for AVX2 as well (SHARD_HOT_LOOP_DISPATCH): the same operations, the
// same bits.

// Records in floats, for reading their fields four records at a time.
constexpr size_t kHitFloats = sizeof(Engine::RaycastHit) / sizeof(float);
constexpr size_t kCommandFloats = sizeof(Engine::RaycastCommand) / sizeof(float);
static_assert(offsetof(Engine::RaycastHit, Point) == 0 &&
              offsetof(Engine::RaycastHit, Normal) == 12 &&
              sizeof(Engine::RaycastHit) % sizeof(float) == 0);
static_assert(offsetof(Engine::RaycastCommand, Origin) == 0 &&
              offsetof(Engine::RaycastCommand, Direction) == 12 &&
              offsetof(Engine::RaycastCommand, Distance) == 24 &&
              sizeof(Engine::RaycastCommand) % sizeof(float) == 0 && sizeof(Engine::Vec3) == 12);

// Two neighbouring floats, `offset` floats into each of four records `stride` floats apart, as
// one register per float with record j in lane j.
inline void GatherPairs(const float* first, size_t stride, size_t offset, __m128& a, __m128& b) {
  const float* p = first + offset;
  const __m128 r01 =
      _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))),
                   reinterpret_cast<const __m64*>(p + stride));
  const __m128 r23 = _mm_loadh_pi(
      _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 2 * stride))),
      reinterpret_cast<const __m64*>(p + 3 * stride));
  a = _mm_shuffle_ps(r01, r23, _MM_SHUFFLE(2, 0, 2, 0));
  b = _mm_shuffle_ps(r01, r23, _MM_SHUFFLE(3, 1, 3, 1));
}

// Lane L of v in every lane.
template <int L>
__m128 Lane(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(L, L, L, L));
}

inline __m128 Select(__m128 mask, __m128 ifSet, __m128 ifClear) {
  return _mm_or_ps(_mm_and_ps(mask, ifSet), _mm_andnot_ps(mask, ifClear));
}

#if defined(SHARD_HOT_LOOP_HAS_AVX2)
// GatherPairs for eight records: records 0 .. 3 in the low half, 4 .. 7 in the high half.
SHARD_HOT_LOOP_AVX2_INLINE void GatherPairs8(const float* first, size_t stride, size_t offset,
                                             __m256& a, __m256& b) {
  const float* p = first + offset;
  auto pair = [&](size_t k) {
    return _mm_loadh_pi(
        _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k * stride))),
        reinterpret_cast<const __m64*>(p + (k + 1) * stride));
  };
  const __m256 r0145 = _mm256_set_m128(pair(4), pair(0));
  const __m256 r2367 = _mm256_set_m128(pair(6), pair(2));
  a = _mm256_shuffle_ps(r0145, r2367, _MM_SHUFFLE(2, 0, 2, 0));
  b = _mm256_shuffle_ps(r0145, r2367, _MM_SHUFFLE(3, 1, 3, 1));
}

SHARD_HOT_LOOP_AVX2_INLINE __m256 Wide(__m128 v) {
  return _mm256_set_m128(v, v);
}
#endif

// Where the rays end, read four or eight at a time with ray j in lane j.
// The rays' hits, or their full lengths where they hit nothing, as GetHitPoint gives them.
struct HitPoints {
  const Engine::RaycastHit* Hits;
  const Engine::RaycastCommand* Commands;

  Engine::Vec3 Point(int32_t i) const {
    const Engine::RaycastHit& hit = Hits[i];
    if (hit.Normal == Engine::Vec3{0.0f}) {
      const Engine::RaycastCommand& ray = Commands[i];
      return ray.Origin + ray.Direction * ray.Distance;
    }
    return hit.Point;
  }
  SHARD_HOT_LOOP_INLINE void Points4(int32_t i, __m128& x, __m128& y, __m128& z) const {
    const auto* h = reinterpret_cast<const float*>(Hits + i);
    const auto* r = reinterpret_cast<const float*>(Commands + i);
    const __m128 zero = _mm_setzero_ps();
    __m128 pz, nx, ny, nz;
    GatherPairs(h, kHitFloats, 2, pz, nx);
    GatherPairs(h, kHitFloats, 4, ny, nz);
    // A miss is told by its zero normal, as in GetHitPoint.
    const __m128 miss = _mm_and_ps(_mm_and_ps(_mm_cmpeq_ps(nx, zero), _mm_cmpeq_ps(ny, zero)),
                                   _mm_cmpeq_ps(nz, zero));
    // Neighbouring rays mostly meet the same wall or all reach their ends, so a group rarely
    // needs both ends; the ones it does not need are not read.
    const int misses = _mm_movemask_ps(miss);
    x = pz, y = pz, z = pz;
    if (misses != 0xF) GatherPairs(h, kHitFloats, 0, x, y);
    if (misses != 0) {
      __m128 ox, oy, oz, dx, dy, dz, length, layers;
      GatherPairs(r, kCommandFloats, 0, ox, oy);
      GatherPairs(r, kCommandFloats, 2, oz, dx);
      GatherPairs(r, kCommandFloats, 4, dy, dz);
      GatherPairs(r, kCommandFloats, 6, length, layers);
      (void)layers;
      const __m128 ex = _mm_add_ps(ox, _mm_mul_ps(dx, length));
      const __m128 ey = _mm_add_ps(oy, _mm_mul_ps(dy, length));
      const __m128 ez = _mm_add_ps(oz, _mm_mul_ps(dz, length));
      if (misses == 0xF) {
        x = ex;
        y = ey;
        z = ez;
      } else {
        x = Select(miss, ex, x);
        y = Select(miss, ey, y);
        z = Select(miss, ez, z);
      }
    }
  }
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
  SHARD_HOT_LOOP_AVX2_INLINE void Points8(int32_t i, __m256& x, __m256& y, __m256& z) const {
    const auto* h = reinterpret_cast<const float*>(Hits + i);
    const auto* r = reinterpret_cast<const float*>(Commands + i);
    const __m256 zero = _mm256_setzero_ps();
    __m256 pz, nx, ny, nz;
    GatherPairs8(h, kHitFloats, 2, pz, nx);
    GatherPairs8(h, kHitFloats, 4, ny, nz);
    const __m256 miss = _mm256_and_ps(
        _mm256_and_ps(_mm256_cmp_ps(nx, zero, _CMP_EQ_OQ), _mm256_cmp_ps(ny, zero, _CMP_EQ_OQ)),
        _mm256_cmp_ps(nz, zero, _CMP_EQ_OQ));
    const int misses = _mm256_movemask_ps(miss);
    x = pz, y = pz, z = pz;
    if (misses != 0xFF) GatherPairs8(h, kHitFloats, 0, x, y);
    if (misses != 0) {
      __m256 ox, oy, oz, dx, dy, dz, length, layers;
      GatherPairs8(r, kCommandFloats, 0, ox, oy);
      GatherPairs8(r, kCommandFloats, 2, oz, dx);
      GatherPairs8(r, kCommandFloats, 4, dy, dz);
      GatherPairs8(r, kCommandFloats, 6, length, layers);
      (void)layers;
      const __m256 ex = _mm256_add_ps(ox, _mm256_mul_ps(dx, length));
      const __m256 ey = _mm256_add_ps(oy, _mm256_mul_ps(dy, length));
      const __m256 ez = _mm256_add_ps(oz, _mm256_mul_ps(dz, length));
      x = _mm256_blendv_ps(x, ex, miss);
      y = _mm256_blendv_ps(y, ey, miss);
      z = _mm256_blendv_ps(z, ez, miss);
    }
  }
#endif
};

// The rays' ends as the physics world gave them, one array per axis.
struct EndPoints {
  const float* X;
  const float* Y;
  const float* Z;

  Engine::Vec3 Point(int32_t i) const { return {X[i], Y[i], Z[i]}; }
  SHARD_HOT_LOOP_INLINE void Points4(int32_t i, __m128& px, __m128& py, __m128& pz) const {
    px = _mm_loadu_ps(X + i);
    py = _mm_loadu_ps(Y + i);
    pz = _mm_loadu_ps(Z + i);
  }
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
  SHARD_HOT_LOOP_AVX2_INLINE void Points8(int32_t i, __m256& px, __m256& py, __m256& pz) const {
    px = _mm256_loadu_ps(X + i);
    py = _mm256_loadu_ps(Y + i);
    pz = _mm256_loadu_ps(Z + i);
  }
#endif
};

// Rays [first, end) four at a time, one ray per lane: each lane takes exactly the operations
// of GetHitPoint and of the per-ray matrix product, so the vertices match the single rays' bit
// for bit. Four vertices are 48 contiguous bytes and four triangles 48 more, stored whole; no
// store reaches past ray end - 1, whose neighbour may be another thread's. Returns the first
// ray not done (fewer than four remain from it, or it is the fan's last).
template <typename Points>
SHARD_HOT_LOOP_BODY int32_t CalculateGroupsBody(const Points& points, Engine::Vec3* vertices,
                                                int32_t* triangles, int32_t first, int32_t end,
                                                int32_t last, __m128 c0, __m128 c1, __m128 c2,
                                                __m128 c3) {
  const __m128 m00 = Lane<0>(c0), m01 = Lane<1>(c0), m02 = Lane<2>(c0);
  const __m128 m10 = Lane<0>(c1), m11 = Lane<1>(c1), m12 = Lane<2>(c1);
  const __m128 m20 = Lane<0>(c2), m21 = Lane<1>(c2), m22 = Lane<2>(c2);
  const __m128 m30 = Lane<0>(c3), m31 = Lane<1>(c3), m32 = Lane<2>(c3);
  // Triangle i is (0, i + 1, i + 2): four of them are three registers, each four on from the
  // last but where 0. The fan's last ray begins none, so it is left to the caller's single rays.
  const __m128i step0 = _mm_setr_epi32(0, 4, 4, 0);
  const __m128i step1 = _mm_setr_epi32(4, 4, 0, 4);
  const __m128i step2 = _mm_setr_epi32(4, 0, 4, 4);
  __m128i t0 = _mm_setr_epi32(0, first + 1, first + 2, 0);
  __m128i t1 = _mm_setr_epi32(first + 2, first + 3, 0, first + 3);
  __m128i t2 = _mm_setr_epi32(first + 4, 0, first + 4, first + 5);
  end = std::min(end, last);
  int32_t i = first;
  for (; i + 4 <= end; i += 4) {
    __m128 x, y, z;
    points.Points4(i, x, y, z);
    const __m128 lx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m00, x), _mm_mul_ps(m10, y)),
                                 _mm_add_ps(_mm_mul_ps(m20, z), m30));
    const __m128 ly = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m01, x), _mm_mul_ps(m11, y)),
                                 _mm_add_ps(_mm_mul_ps(m21, z), m31));
    const __m128 lz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m02, x), _mm_mul_ps(m12, y)),
                                 _mm_add_ps(_mm_mul_ps(m22, z), m32));
    const __m128 xyLo = _mm_unpacklo_ps(lx, ly);  // x0 y0 x1 y1
    const __m128 xyHi = _mm_unpackhi_ps(lx, ly);  // x2 y2 x3 y3
    auto* out = reinterpret_cast<float*>(vertices + i);
    _mm_storeu_ps(out, _mm_shuffle_ps(xyLo, _mm_shuffle_ps(lz, xyLo, _MM_SHUFFLE(2, 2, 0, 0)),
                                      _MM_SHUFFLE(2, 0, 1, 0)));
    _mm_storeu_ps(out + 4, _mm_shuffle_ps(_mm_shuffle_ps(xyLo, lz, _MM_SHUFFLE(1, 1, 3, 3)), xyHi,
                                          _MM_SHUFFLE(1, 0, 2, 0)));
    _mm_storeu_ps(out + 8, _mm_shuffle_ps(_mm_shuffle_ps(lz, xyHi, _MM_SHUFFLE(2, 2, 2, 2)),
                                          _mm_shuffle_ps(xyHi, lz, _MM_SHUFFLE(3, 3, 3, 3)),
                                          _MM_SHUFFLE(2, 0, 2, 0)));
    auto* t = reinterpret_cast<__m128i*>(triangles + 3 * static_cast<std::ptrdiff_t>(i));
    _mm_storeu_si128(t, t0);
    _mm_storeu_si128(t + 1, t1);
    _mm_storeu_si128(t + 2, t2);
    t0 = _mm_add_epi32(t0, step0);
    t1 = _mm_add_epi32(t1, step1);
    t2 = _mm_add_epi32(t2, step2);
  }
  return i;
}

#if defined(SHARD_HOT_LOOP_HAS_AVX2)
// CalculateGroupsBody's steps on eight rays at a time (each lane the same operations, so the
// same bits; no FMA), then the four-wide body for what is left: most of the loop's work is
// arithmetic and shuffles, which this halves.
template <typename Points>
SHARD_HOT_LOOP_AVX2 int32_t CalculateGroupsAvx2(const Points& points, Engine::Vec3* vertices,
                                                int32_t* triangles, int32_t first, int32_t end,
                                                int32_t last, __m128 c0, __m128 c1, __m128 c2,
                                                __m128 c3) {
  const int32_t stop = std::min(end, last);
  int32_t i = first;
  if (i + 8 <= stop) {
    const __m256 m00 = Wide(Lane<0>(c0)), m01 = Wide(Lane<1>(c0)), m02 = Wide(Lane<2>(c0));
    const __m256 m10 = Wide(Lane<0>(c1)), m11 = Wide(Lane<1>(c1)), m12 = Wide(Lane<2>(c1));
    const __m256 m20 = Wide(Lane<0>(c2)), m21 = Wide(Lane<1>(c2)), m22 = Wide(Lane<2>(c2));
    const __m256 m30 = Wide(Lane<0>(c3)), m31 = Wide(Lane<1>(c3)), m32 = Wide(Lane<2>(c3));
    // Triangles i .. i + 7 as three registers of eight indices, each eight on from the last
    // but where 0 (the four-wide body's pattern twice over).
    const __m256i step0 = _mm256_setr_epi32(0, 8, 8, 0, 8, 8, 0, 8);
    const __m256i step1 = _mm256_setr_epi32(8, 0, 8, 8, 0, 8, 8, 0);
    const __m256i step2 = _mm256_setr_epi32(8, 8, 0, 8, 8, 0, 8, 8);
    __m256i t0 =
        _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 0, 2, 3, 0, 3));
    __m256i t1 =
        _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(4, 0, 4, 5, 0, 5, 6, 0));
    __m256i t2 =
        _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(6, 7, 0, 7, 8, 0, 8, 9));
    // The zeros above picked up `first`: clear them again.
    t0 = _mm256_and_si256(t0, _mm256_setr_epi32(0, -1, -1, 0, -1, -1, 0, -1));
    t1 = _mm256_and_si256(t1, _mm256_setr_epi32(-1, 0, -1, -1, 0, -1, -1, 0));
    t2 = _mm256_and_si256(t2, _mm256_setr_epi32(-1, -1, 0, -1, -1, 0, -1, -1));
    for (; i + 8 <= stop; i += 8) {
      __m256 x, y, z;
      points.Points8(i, x, y, z);
      const __m256 lx = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m00, x), _mm256_mul_ps(m10, y)),
                                      _mm256_add_ps(_mm256_mul_ps(m20, z), m30));
      const __m256 ly = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m01, x), _mm256_mul_ps(m11, y)),
                                      _mm256_add_ps(_mm256_mul_ps(m21, z), m31));
      const __m256 lz = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m02, x), _mm256_mul_ps(m12, y)),
                                      _mm256_add_ps(_mm256_mul_ps(m22, z), m32));
      // The four-wide body's shuffles work within each half: four vertices per half.
      const __m256 xyLo = _mm256_unpacklo_ps(lx, ly);
      const __m256 xyHi = _mm256_unpackhi_ps(lx, ly);
      const __m256 o0 = _mm256_shuffle_ps(
          xyLo, _mm256_shuffle_ps(lz, xyLo, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 0, 1, 0));
      const __m256 o1 = _mm256_shuffle_ps(_mm256_shuffle_ps(xyLo, lz, _MM_SHUFFLE(1, 1, 3, 3)),
                                          xyHi, _MM_SHUFFLE(1, 0, 2, 0));
      const __m256 o2 = _mm256_shuffle_ps(_mm256_shuffle_ps(lz, xyHi, _MM_SHUFFLE(2, 2, 2, 2)),
                                          _mm256_shuffle_ps(xyHi, lz, _MM_SHUFFLE(3, 3, 3, 3)),
                                          _MM_SHUFFLE(2, 0, 2, 0));
      // Each half holds four vertices' twelve floats; the halves go back in memory order.
      auto* out = reinterpret_cast<float*>(vertices + i);
      _mm256_storeu_ps(out, _mm256_permute2f128_ps(o0, o1, 0x20));
      _mm256_storeu_ps(out + 8, _mm256_permute2f128_ps(o2, o0, 0x30));
      _mm256_storeu_ps(out + 16, _mm256_permute2f128_ps(o1, o2, 0x31));
      auto* t = reinterpret_cast<__m256i*>(triangles + 3 * static_cast<std::ptrdiff_t>(i));
      _mm256_storeu_si256(t, t0);
      _mm256_storeu_si256(t + 1, t1);
      _mm256_storeu_si256(t + 2, t2);
      t0 = _mm256_add_epi32(t0, step0);
      t1 = _mm256_add_epi32(t1, step1);
      t2 = _mm256_add_epi32(t2, step2);
    }
  }
  return CalculateGroupsBody(points, vertices, triangles, i, end, last, c0, c1, c2, c3);
}
#endif

template <typename Points>
int32_t CalculateGroups(const Points& points, Engine::Vec3* vertices, int32_t* triangles,
                        int32_t first, int32_t end, int32_t last, __m128 c0, __m128 c1, __m128 c2,
                        __m128 c3) {
#if defined(SHARD_HOT_LOOP_HAS_AVX2)
  if (Engine::HotLoop::Avx2())
    return CalculateGroupsAvx2(points, vertices, triangles, first, end, last, c0, c1, c2, c3);
#endif
  return CalculateGroupsBody(points, vertices, triangles, first, end, last, c0, c1, c2, c3);
}
#endif

}  // namespace

void ViewFieldCalculationsJob::Execute(int index) {
  if (index < 0 || static_cast<size_t>(index) >= DataArray.size()) return;
  _data = DataArray[static_cast<size_t>(index)];
  CalculateMeshData(index);
}

Engine::Vec3 ViewFieldCalculationsJob::GetHitPoint(int index) const {
  const auto i = static_cast<size_t>(index);
  const Engine::RaycastHit& hit = RaycastResults[i];
  // A miss is told by its zero normal, as the physics world reports it.
  if (hit.Normal == Engine::Vec3{0.0f}) {
    const Engine::RaycastCommand& ray = Commands[i];
    return ray.Origin + ray.Direction * ray.Distance;
  }
  return hit.Point;
}

void ViewFieldCalculationsJob::ExecuteRays(int index, int32_t firstRay, int32_t endRay,
                                           bool writeOrigin) const {
  if (index < 0 || static_cast<size_t>(index) >= DataArray.size()) return;
  CalculateRays(DataArray[static_cast<size_t>(index)], index, firstRay, endRay, writeOrigin,
                nullptr);
}

void ViewFieldCalculationsJob::ExecuteEnds(int index, int32_t firstRay, int32_t endRay,
                                           const RayEnds& ends, bool writeOrigin) const {
  if (index < 0 || static_cast<size_t>(index) >= DataArray.size()) return;
  CalculateRays(DataArray[static_cast<size_t>(index)], index, firstRay, endRay, writeOrigin, &ends);
}

void ViewFieldCalculationsJob::CalculateMeshData(int index) {
  CalculateRays(_data, index, 0, RaycastsPerEntity, true, nullptr);
}

namespace {

// Vertices and triangles of rays [i, endRay) from `points`, in the steps CalculateRays sets out.
template <typename Points>
void CalculateRange(const Points& points, const Engine::Mat4& toLocal, Engine::Vec3* vertices,
                    int32_t* triangles, int32_t i, int32_t endRay, int32_t last) {
#if defined(__SSE2__)
  // The matrix product four-wide, one column per register: each lane does what the scalar
  // product does for its row, (m0 x + m1 y) + (m2 z + m3 w) with w = 1, so the point comes out
  // bit for bit the same.
  const __m128 c0 = _mm_loadu_ps(&toLocal[0].x);
  const __m128 c1 = _mm_loadu_ps(&toLocal[1].x);
  const __m128 c2 = _mm_loadu_ps(&toLocal[2].x);
  const __m128 c3 = _mm_mul_ps(_mm_loadu_ps(&toLocal[3].x), _mm_set1_ps(1.0f));
  i = CalculateGroups(points, vertices, triangles, i, endRay, last, c0, c1, c2, c3);
#endif
  for (; i < endRay; ++i) {
    const Engine::Vec3 p = points.Point(i);
    Engine::Vec3& out = vertices[i];
#if defined(__SSE2__)
    const __m128 q =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(p.x)), _mm_mul_ps(c1, _mm_set1_ps(p.y))),
                   _mm_add_ps(_mm_mul_ps(c2, _mm_set1_ps(p.z)), c3));
    // Exactly the vertex's twelve bytes: the next one may belong to another piece's thread.
    _mm_storel_pi(reinterpret_cast<__m64*>(&out.x), q);
    _mm_store_ss(&out.z, _mm_shuffle_ps(q, q, _MM_SHUFFLE(2, 2, 2, 2)));
#else
    out = Engine::Vec3(toLocal * Engine::Vec4(p, 1.0f));
#endif
    if (i < last) {
      int32_t* t = triangles + 3 * static_cast<std::ptrdiff_t>(i);
      t[0] = 0;
      t[1] = i + 1;
      t[2] = i + 2;
    }
  }
}

}  // namespace

void ViewFieldCalculationsJob::CalculateRays(const ViewFieldRenderer::Data& data, int index,
                                             int32_t firstRay, int32_t endRay, bool writeOrigin,
                                             const RayEnds* ends) const {
  if (data.Problem() != nullptr) return;
  const int32_t r = RaycastsPerEntity;
  if (r != data.RaycastsCount() || VerticesCount != r + 1 || TrianglesCount != 3 * r - 3) return;
  const auto entity = static_cast<size_t>(index);
  const size_t vb = entity * static_cast<size_t>(VerticesCount);
  const size_t tb = entity * static_cast<size_t>(TrianglesCount);
  const size_t rb = entity * static_cast<size_t>(r);
  const size_t rays = rb + static_cast<size_t>(r);
  if (Vertices.size() < vb + static_cast<size_t>(VerticesCount) ||
      Triangles.size() < tb + static_cast<size_t>(TrianglesCount))
    return;
  if (ends ? ends->X.size() < rays || ends->Y.size() < rays || ends->Z.size() < rays
           : RaycastResults.size() < rays || Commands.size() < rays)
    return;
  firstRay = std::max(firstRay, 0);
  endRay = std::min(endRay, r);

  if (writeOrigin && firstRay == 0 && endRay > 0) Vertices[vb] = Engine::Vec3{0.0f};
  const int32_t last = VerticesCount - 2;
  Engine::Vec3* const vertices = Vertices.data() + vb + 1;
  int32_t* const triangles = Triangles.data() + tb;
  if (ends)
    CalculateRange(EndPoints{ends->X.data() + rb, ends->Y.data() + rb, ends->Z.data() + rb},
                   data.WorldToLocalMatrix, vertices, triangles, firstRay, endRay, last);
  else
    CalculateRange(HitPoints{RaycastResults.data() + rb, Commands.data() + rb},
                   data.WorldToLocalMatrix, vertices, triangles, firstRay, endRay, last);
}

}  // namespace ViewFields
