#include "game/ViewFields/ViewFieldRaycastsPrepareJob.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/Math/HotLoop.h"

namespace ViewFields {

namespace {

constexpr float kDegToRad = 0.017453292f;

Engine::Vec3 DirFromGlobalAngle(float angle) {
  const float radians = angle * kDegToRad;
  return {std::sin(radians), 0.0f, std::cos(radians)};
}

static_assert(std::is_trivially_copyable_v<Engine::RaycastCommand>);

#if defined(__SSE2__)
// The kernels are built for AVX2 as well (SHARD_HOT_LOOP_DISPATCH): the same operations, the
// same bits.

using Engine::RaycastCommand;
static_assert(offsetof(RaycastCommand, Origin) == 0 && offsetof(RaycastCommand, Direction) == 12 &&
              offsetof(RaycastCommand, Distance) == 24 &&
              offsetof(RaycastCommand, LayerMask) == 28 &&
              offsetof(RaycastCommand, Triggers) == 32 && sizeof(RaycastCommand) == 36 &&
              sizeof(Engine::LayerSet) == 4 && sizeof(Engine::QueryTriggers) == 4 &&
              sizeof(Engine::Vec3) == 12);

// A command is its pattern (origin, length, layers and triggers, with a zero direction) with the
// turned direction's x and z put into the direction's zero bits. The direction's y stays +0.
void TurnOne(Engine::Vec3 d, RaycastCommand* out, float s, float c, const RaycastCommand& pattern) {
  const float x = s * d.z + c * d.x;
  const float z = c * d.z - s * d.x;
  const auto* p = reinterpret_cast<const float*>(&pattern);
  auto* o = reinterpret_cast<float*>(out);
  // Stored whole in three pieces: built field by field, the compiler splits the loop into one
  // pass per field, each striding over every command.
  _mm_storeu_ps(o, _mm_or_ps(_mm_loadu_ps(p), _mm_setr_ps(0.0f, 0.0f, 0.0f, x)));
  _mm_storeu_ps(o + 4, _mm_or_ps(_mm_loadu_ps(p + 4), _mm_setr_ps(0.0f, z, 0.0f, 0.0f)));
  std::memcpy(o + 8, p + 8, 4);
}

// Four packed directions' x and z, each in a lane of its own.
SHARD_HOT_LOOP_BODY void LoadXZ4(const Engine::Vec3* from, __m128& dx, __m128& dz) {
  const auto* d = reinterpret_cast<const float*>(from);
  const __m128 l0 = _mm_loadu_ps(d);      // x0 y0 z0 x1
  const __m128 l1 = _mm_loadu_ps(d + 4);  // y1 z1 x2 y2
  const __m128 l2 = _mm_loadu_ps(d + 8);  // z2 x3 y3 z3
  dx = _mm_shuffle_ps(l0, _mm_shuffle_ps(l1, l2, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
  dz = _mm_shuffle_ps(_mm_shuffle_ps(l0, l1, _MM_SHUFFLE(1, 1, 2, 2)), l2, _MM_SHUFFLE(3, 0, 2, 0));
}

#if defined(SHARD_HOT_LOOP_HAS_AVX2)
// LoadXZ4 for eight directions, four to each half.
SHARD_HOT_LOOP_AVX2_INLINE void LoadXZ8(const Engine::Vec3* from, __m256& dx, __m256& dz) {
  const auto* d = reinterpret_cast<const float*>(from);
  const __m256 l0 = _mm256_loadu2_m128(d + 12, d);
  const __m256 l1 = _mm256_loadu2_m128(d + 16, d + 4);
  const __m256 l2 = _mm256_loadu2_m128(d + 20, d + 8);
  dx = _mm256_shuffle_ps(l0, _mm256_shuffle_ps(l1, l2, _MM_SHUFFLE(1, 1, 2, 2)),
                         _MM_SHUFFLE(2, 0, 3, 0));
  dz = _mm256_shuffle_ps(_mm256_shuffle_ps(l0, l1, _MM_SHUFFLE(1, 1, 2, 2)), l2,
                         _MM_SHUFFLE(3, 0, 2, 0));
}
#endif

// Commands [first, end) from their local directions, all after one pattern. Four commands are
// 144 contiguous bytes: nine 16-byte stores, three of them pattern alone. Each lane turns its
// direction with the same two products and one sum or difference as TurnOne.
SHARD_HOT_LOOP_BODY void TurnRunBody(const Engine::Vec3* local, RaycastCommand* out, int32_t first,
                                     int32_t end, __m128 sin4, __m128 cos4,
                                     const RaycastCommand& pattern) {
  RaycastCommand group[4] = {pattern, pattern, pattern, pattern};
  const auto* g = reinterpret_cast<const float*>(group);
  const __m128 p0 = _mm_loadu_ps(g);       // ox oy oz .
  const __m128 p1 = _mm_loadu_ps(g + 4);   // .  .  L  layers
  const __m128 p2 = _mm_loadu_ps(g + 8);   // triggers ox oy oz
  const __m128 p3 = _mm_loadu_ps(g + 12);  // .  .  .  L
  const __m128 p4 = _mm_loadu_ps(g + 16);  // layers triggers ox oy
  const __m128 p5 = _mm_loadu_ps(g + 20);  // oz .  .  .
  const __m128 p6 = _mm_loadu_ps(g + 24);  // L  layers triggers ox
  const __m128 p7 = _mm_loadu_ps(g + 28);  // oy oz .  .
  const __m128 p8 = _mm_loadu_ps(g + 32);  // .  L  layers triggers
  const __m128 zero = _mm_setzero_ps();
  const __m128 lane1 = _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, 0));
  int32_t k = first;
  for (; k + 4 <= end; k += 4) {
    __m128 dx, dz;
    LoadXZ4(local + k, dx, dz);
    const __m128 x = _mm_add_ps(_mm_mul_ps(sin4, dz), _mm_mul_ps(cos4, dx));
    const __m128 z = _mm_sub_ps(_mm_mul_ps(cos4, dz), _mm_mul_ps(sin4, dx));
    const __m128 lo = _mm_unpacklo_ps(x, z);  // x0 z0 x1 z1
    const __m128 hi = _mm_unpackhi_ps(x, z);  // x2 z2 x3 z3
    auto* o = reinterpret_cast<float*>(out + k);
    _mm_storeu_ps(o, _mm_or_ps(p0, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(lo), 12))));
    _mm_storeu_ps(o + 4, _mm_or_ps(p1, _mm_and_ps(lo, lane1)));
    _mm_storeu_ps(o + 8, p2);
    _mm_storeu_ps(o + 12, _mm_or_ps(p3, _mm_unpackhi_ps(lo, zero)));
    _mm_storeu_ps(o + 16, p4);
    _mm_storeu_ps(o + 20, _mm_or_ps(p5, _mm_unpacklo_ps(zero, hi)));
    _mm_storeu_ps(o + 24, p6);
    _mm_storeu_ps(o + 28, _mm_movelh_ps(p7, _mm_unpackhi_ps(hi, zero)));
    _mm_storeu_ps(o + 32,
                  _mm_or_ps(p8, _mm_castsi128_ps(_mm_srli_si128(_mm_castps_si128(hi), 12))));
  }
  const float s = _mm_cvtss_f32(sin4);
  const float c = _mm_cvtss_f32(cos4);
  for (; k < end; ++k) TurnOne(local[k], out + k, s, c, pattern);
}

#if defined(SHARD_HOT_LOOP_HAS_AVX2)
// TurnRunBody's steps on eight commands at a time, for CPUs with AVX2: the first four in the low
// halves of the registers and the next four in the high halves, each lane with the same
// operations as the four-wide body (no FMA), so the same bits. Eight commands are 288 bytes,
// stored as nine whole 32-byte pieces. The four-wide body finishes the run.
SHARD_HOT_LOOP_AVX2 void TurnRunAvx2(const Engine::Vec3* local, RaycastCommand* out, int32_t first,
                                     int32_t end, __m128 sin4, __m128 cos4,
                                     const RaycastCommand& pattern) {
  int32_t k = first;
  if (k + 8 <= end) {
    RaycastCommand group[4] = {pattern, pattern, pattern, pattern};
    const auto* g = reinterpret_cast<const float*>(group);
    __m256 p[9];
    for (int m = 0; m < 9; ++m)
      p[m] = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(g + 4 * m));
    const __m256 sin8 = _mm256_set_m128(sin4, sin4);
    const __m256 cos8 = _mm256_set_m128(cos4, cos4);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 lane1 = _mm256_castsi256_ps(_mm256_setr_epi32(0, -1, 0, 0, 0, -1, 0, 0));
    for (; k + 8 <= end; k += 8) {
      __m256 dx, dz;
      LoadXZ8(local + k, dx, dz);
      const __m256 x = _mm256_add_ps(_mm256_mul_ps(sin8, dz), _mm256_mul_ps(cos8, dx));
      const __m256 z = _mm256_sub_ps(_mm256_mul_ps(cos8, dz), _mm256_mul_ps(sin8, dx));
      const __m256 lo = _mm256_unpacklo_ps(x, z);
      const __m256 hi = _mm256_unpackhi_ps(x, z);
      const __m256 v0 =
          _mm256_or_ps(p[0], _mm256_castsi256_ps(_mm256_slli_si256(_mm256_castps_si256(lo), 12)));
      const __m256 v1 = _mm256_or_ps(p[1], _mm256_and_ps(lo, lane1));
      const __m256 v2 = p[2];
      const __m256 v3 = _mm256_or_ps(p[3], _mm256_unpackhi_ps(lo, zero));
      const __m256 v4 = p[4];
      const __m256 v5 = _mm256_or_ps(p[5], _mm256_unpacklo_ps(zero, hi));
      const __m256 v6 = p[6];
      const __m256 v7 =
          _mm256_shuffle_ps(p[7], _mm256_unpackhi_ps(hi, zero), _MM_SHUFFLE(1, 0, 1, 0));
      const __m256 v8 =
          _mm256_or_ps(p[8], _mm256_castsi256_ps(_mm256_srli_si256(_mm256_castps_si256(hi), 12)));
      // Piece m of each half is bytes 16m .. 16m + 15 of its four commands; memory wants the
      // first four's nine pieces, then the next four's.
      auto* o = reinterpret_cast<float*>(out + k);
      _mm256_storeu_ps(o, _mm256_permute2f128_ps(v0, v1, 0x20));
      _mm256_storeu_ps(o + 8, _mm256_permute2f128_ps(v2, v3, 0x20));
      _mm256_storeu_ps(o + 16, _mm256_permute2f128_ps(v4, v5, 0x20));
      _mm256_storeu_ps(o + 24, _mm256_permute2f128_ps(v6, v7, 0x20));
      _mm256_storeu_ps(o + 32, _mm256_permute2f128_ps(v8, v0, 0x30));
      _mm256_storeu_ps(o + 40, _mm256_permute2f128_ps(v1, v2, 0x31));
      _mm256_storeu_ps(o + 48, _mm256_permute2f128_ps(v3, v4, 0x31));
      _mm256_storeu_ps(o + 56, _mm256_permute2f128_ps(v5, v6, 0x31));
      _mm256_storeu_ps(o + 64, _mm256_permute2f128_ps(v7, v8, 0x31));
    }
  }
  TurnRunBody(local, out, k, end, sin4, cos4, pattern);
}

void TurnRun(const Engine::Vec3* local, RaycastCommand* out, int32_t first, int32_t end,
             __m128 sin4, __m128 cos4, const RaycastCommand& pattern) {
  if (Engine::HotLoop::Avx2()) return TurnRunAvx2(local, out, first, end, sin4, cos4, pattern);
  TurnRunBody(local, out, first, end, sin4, cos4, pattern);
}
#else
SHARD_HOT_LOOP_DISPATCH(void, TurnRun,
                        (const Engine::Vec3* local, RaycastCommand* out, int32_t first, int32_t end,
                         __m128 sin4, __m128 cos4, const RaycastCommand& pattern),
                        (local, out, first, end, sin4, cos4, pattern))
#endif

// TurnRunBody's turn with only the direction's x and z kept, each in its own array: the same
// products and sums per lane, so the same bits as the commands' directions.
SHARD_HOT_LOOP_BODY void TurnFlatBody(const Engine::Vec3* local, float* outX, float* outZ,
                                      int32_t first, int32_t end, __m128 sin4, __m128 cos4) {
  int32_t k = first;
  for (; k + 4 <= end; k += 4) {
    __m128 dx, dz;
    LoadXZ4(local + k, dx, dz);
    _mm_storeu_ps(outX + k, _mm_add_ps(_mm_mul_ps(sin4, dz), _mm_mul_ps(cos4, dx)));
    _mm_storeu_ps(outZ + k, _mm_sub_ps(_mm_mul_ps(cos4, dz), _mm_mul_ps(sin4, dx)));
  }
  const float s = _mm_cvtss_f32(sin4);
  const float c = _mm_cvtss_f32(cos4);
  for (; k < end; ++k) {
    const Engine::Vec3 d = local[k];
    outX[k] = s * d.z + c * d.x;
    outZ[k] = c * d.z - s * d.x;
  }
}

#if defined(SHARD_HOT_LOOP_HAS_AVX2)
// TurnFlatBody eight directions at a time, the same operations per lane.
SHARD_HOT_LOOP_AVX2 void TurnFlatAvx2(const Engine::Vec3* local, float* outX, float* outZ,
                                      int32_t first, int32_t end, __m128 sin4, __m128 cos4) {
  const __m256 sin8 = _mm256_set_m128(sin4, sin4);
  const __m256 cos8 = _mm256_set_m128(cos4, cos4);
  int32_t k = first;
  for (; k + 8 <= end; k += 8) {
    __m256 dx, dz;
    LoadXZ8(local + k, dx, dz);
    _mm256_storeu_ps(outX + k, _mm256_add_ps(_mm256_mul_ps(sin8, dz), _mm256_mul_ps(cos8, dx)));
    _mm256_storeu_ps(outZ + k, _mm256_sub_ps(_mm256_mul_ps(cos8, dz), _mm256_mul_ps(sin8, dx)));
  }
  TurnFlatBody(local, outX, outZ, k, end, sin4, cos4);
}

void TurnFlat(const Engine::Vec3* local, float* outX, float* outZ, int32_t first, int32_t end,
              __m128 sin4, __m128 cos4) {
  if (Engine::HotLoop::Avx2()) return TurnFlatAvx2(local, outX, outZ, first, end, sin4, cos4);
  TurnFlatBody(local, outX, outZ, first, end, sin4, cos4);
}
#else
SHARD_HOT_LOOP_DISPATCH(void, TurnFlat,
                        (const Engine::Vec3* local, float* outX, float* outZ, int32_t first,
                         int32_t end, __m128 sin4, __m128 cos4),
                        (local, outX, outZ, first, end, sin4, cos4))
#endif
#endif

}  // namespace

void ViewFieldRaycastsPrepareJob::Execute(int index) {
  if (index < 0 || static_cast<size_t>(index) >= DataArray.size()) return;
  _data = DataArray[static_cast<size_t>(index)];
  PrepareRaycasts(index);
}

void ViewFieldRaycastsPrepareJob::ExecuteSlots(int index, int32_t firstSlot,
                                               int32_t endSlot) const {
  if (index < 0 || static_cast<size_t>(index) >= DataArray.size()) return;
  PrepareSlots(DataArray[static_cast<size_t>(index)], index, firstSlot, endSlot);
}

void ViewFieldRaycastsPrepareJob::ExecuteFlatSlots(int index, int32_t firstSlot, int32_t endSlot,
                                                   std::span<float> dirX,
                                                   std::span<float> dirZ) const {
  if (index < 0 || static_cast<size_t>(index) >= DataArray.size()) return;
  const ViewFieldRenderer::Data& data = DataArray[static_cast<size_t>(index)];
  const int32_t f = data.ForwardViewStepsCount;
  const int32_t a = data.AroundViewStepsCount;
  if (data.Problem() != nullptr || RaycastsPerEntity != f + a) return;
  const size_t b = static_cast<size_t>(index) * static_cast<size_t>(RaycastsPerEntity);
  const size_t rays = b + static_cast<size_t>(RaycastsPerEntity);
  if (dirX.size() < rays || dirZ.size() < rays) return;
  firstSlot = std::max(firstSlot, 0);
  endSlot = std::min(endSlot, RaycastsPerEntity);
  if (firstSlot >= endSlot) return;

  // As PrepareSlots lays them out.
  const float forwardStep = data.AngleOfView / static_cast<float>(f);
  const float aroundStep = data.LeftoverAngleOfView / static_cast<float>(a);
  const float forwardStart = -data.AngleOfView * 0.5f;
  const float aroundStart = 180.0f - data.LeftoverAngleOfView * 0.5f;
  auto localDirection = [&](int32_t i) {
    return i < f - 1
               ? DirFromGlobalAngle(forwardStart + forwardStep * static_cast<float>(i))
               : DirFromGlobalAngle(aroundStart + aroundStep * static_cast<float>(i - (f - 1)));
  };
  const Engine::Vec3 heading = DirFromGlobalAngle(data.Heading);
  const float s = heading.x;
  const float c = heading.z;
  float* const outX = dirX.data() + b;
  float* const outZ = dirZ.data() + b;
  Engine::Vec3* local = Directions.size() >= rays ? Directions.data() + b : nullptr;
  if (!local) {
    for (int32_t k = firstSlot; k < endSlot; ++k) {
      const Engine::Vec3 d = localDirection(k);
      outX[k] = s * d.z + c * d.x;
      outZ[k] = c * d.z - s * d.x;
    }
    return;
  }
  if (!DirectionsReady)
    for (int32_t k = firstSlot; k < endSlot; ++k) local[k] = localDirection(k);
#if defined(__SSE2__)
  TurnFlat(local, outX, outZ, firstSlot, endSlot, _mm_set1_ps(s), _mm_set1_ps(c));
#else
  for (int32_t k = firstSlot; k < endSlot; ++k) {
    outX[k] = s * local[k].z + c * local[k].x;
    outZ[k] = c * local[k].z - s * local[k].x;
  }
#endif
}

Engine::Vec3 ViewFieldRaycastsPrepareJob::GetDirFromAngle(float angle, bool angleIsGlobal) const {
  if (!angleIsGlobal) angle += _data.Heading;
  return DirFromGlobalAngle(angle);
}

void ViewFieldRaycastsPrepareJob::PrepareRaycasts(int index) {
  PrepareSlots(_data, index, 0, RaycastsPerEntity);
}

void ViewFieldRaycastsPrepareJob::PrepareSlots(const ViewFieldRenderer::Data& data, int index,
                                               int32_t firstSlot, int32_t endSlot) const {
  const int32_t f = data.ForwardViewStepsCount;
  const int32_t a = data.AroundViewStepsCount;
  if (data.Problem() != nullptr || RaycastsPerEntity != f + a) return;
  const size_t b = static_cast<size_t>(index) * static_cast<size_t>(RaycastsPerEntity);
  if (Commands.size() < b + static_cast<size_t>(RaycastsPerEntity)) return;
  firstSlot = std::max(firstSlot, 0);
  endSlot = std::min(endSlot, RaycastsPerEntity);

  const float forwardStep = data.AngleOfView / static_cast<float>(f);
  const float aroundStep = data.LeftoverAngleOfView / static_cast<float>(a);

  // Both passes include their end ray, and the around pass starts at slot F - 1, overwriting
  // the forward rays F - 1 and F: each slot is written here with the ray that ends up in it.
  const float forwardStart = -data.AngleOfView * 0.5f;
  const int32_t forwardEnd = std::min(endSlot, f - 1);
  const float aroundStart = 180.0f - data.LeftoverAngleOfView * 0.5f;
  const int32_t aroundFirst = std::max(firstSlot, f - 1) - (f - 1);
  Engine::Vec3* local = Directions.size() >= b + static_cast<size_t>(RaycastsPerEntity)
                            ? Directions.data() + b
                            : nullptr;
  if (!local || !DirectionsReady) {
    // Without a table the directions go through the commands' own slots on their way.
    for (int32_t i = firstSlot; i < forwardEnd; ++i) {
      const Engine::Vec3 dir =
          DirFromGlobalAngle(forwardStart + forwardStep * static_cast<float>(i));
      (local ? local[i] : Commands[b + static_cast<size_t>(i)].Direction) = dir;
    }
    for (int32_t j = aroundFirst; j + (f - 1) < endSlot; ++j) {
      const Engine::Vec3 dir = DirFromGlobalAngle(aroundStart + aroundStep * static_cast<float>(j));
      (local ? local[j + f - 1] : Commands[b + static_cast<size_t>(j + f - 1)].Direction) = dir;
    }
  }

  const Engine::Vec3 heading = DirFromGlobalAngle(data.Heading);
  const float s = heading.x;
  const float c = heading.z;
  const float longRange = data.RangeOfView;
  const float shortRange = data.BackRangeOfView;
#if defined(__SSE2__)
  const __m128 sin4 = _mm_set1_ps(s);
  const __m128 cos4 = _mm_set1_ps(c);
  // The forward slots all take the long range and the rest the short one, so each run is one
  // loop with its length fixed.
  const int32_t longEnd = std::max(firstSlot, std::min(endSlot, f - 1));
  Engine::RaycastCommand* const commands = Commands.data() + b;
  const Engine::RaycastCommand longPattern(data.Position, Engine::Vec3(0.0f), longRange,
                                           data.ObstacleLayer);
  const Engine::RaycastCommand shortPattern(data.Position, Engine::Vec3(0.0f), shortRange,
                                            data.ObstacleLayer);
  if (local) {
    TurnRun(local, commands, firstSlot, longEnd, sin4, cos4, longPattern);
    TurnRun(local, commands, longEnd, endSlot, sin4, cos4, shortPattern);
  } else {
    // The first frame without a table reads each direction back from its own command.
    for (int32_t k = firstSlot; k < longEnd; ++k)
      TurnOne(commands[k].Direction, commands + k, s, c, longPattern);
    for (int32_t k = longEnd; k < endSlot; ++k)
      TurnOne(commands[k].Direction, commands + k, s, c, shortPattern);
  }
#else
  for (int32_t k = firstSlot; k < endSlot; ++k) {
    Engine::RaycastCommand& ray = Commands[b + static_cast<size_t>(k)];
    const Engine::Vec3 d = local ? local[k] : ray.Direction;
    ray = Engine::RaycastCommand(data.Position, {s * d.z + c * d.x, 0.0f, c * d.z - s * d.x},
                                 k < f - 1 ? longRange : shortRange, data.ObstacleLayer);
  }
#endif
}

}  // namespace ViewFields
