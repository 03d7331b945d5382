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
    const auto* d = reinterpret_cast<const float*>(local + k);
    const __m128 l0 = _mm_loadu_ps(d);      // x0 y0 z0 x1
    const __m128 l1 = _mm_loadu_ps(d + 4);  // y1 z1 x2 y2
    const __m128 l2 = _mm_loadu_ps(d + 8);  // z2 x3 y3 z3
    const __m128 dx = _mm_shuffle_ps(l0, _mm_shuffle_ps(l1, l2, _MM_SHUFFLE(1, 1, 2, 2)),
                                     _MM_SHUFFLE(2, 0, 3, 0));
    const __m128 dz = _mm_shuffle_ps(_mm_shuffle_ps(l0, l1, _MM_SHUFFLE(1, 1, 2, 2)), l2,
                                     _MM_SHUFFLE(3, 0, 2, 0));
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

SHARD_HOT_LOOP_DISPATCH(void, TurnRun,
                        (const Engine::Vec3* local, RaycastCommand* out, int32_t first, int32_t end,
                         __m128 sin4, __m128 cos4, const RaycastCommand& pattern),
                        (local, out, first, end, sin4, cos4, pattern))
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

Engine::Vec3 ViewFieldRaycastsPrepareJob::GetDirFromAngle(float angle, bool angleIsGlobal) const {
  if (!angleIsGlobal) angle += _data.EulerAngles.y;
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

  const Engine::Vec3 heading = DirFromGlobalAngle(data.EulerAngles.y);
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
