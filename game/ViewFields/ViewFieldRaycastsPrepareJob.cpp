#include "game/ViewFields/ViewFieldRaycastsPrepareJob.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ViewFields {

namespace {

constexpr float kDegToRad = 0.017453292f;

Engine::Vec3 DirFromGlobalAngle(float angle) {
  const float radians = angle * kDegToRad;
  return {std::sin(radians), 0.0f, std::cos(radians)};
}

static_assert(std::is_trivially_copyable_v<Engine::RaycastCommand>);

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
      const Engine::Vec3 dir = DirFromGlobalAngle(forwardStart + forwardStep * static_cast<float>(i));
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
  // Each command is put together in registers and stored whole (origin and x of the direction,
  // then y and z, the distance and the layers, then the trigger rule): built field by field, the
  // compiler splits the loop into one pass per field, each striding over every command.
  using Engine::RaycastCommand;
  static_assert(offsetof(RaycastCommand, Origin) == 0 && offsetof(RaycastCommand, Direction) == 12 &&
                offsetof(RaycastCommand, Distance) == 24 &&
                offsetof(RaycastCommand, LayerMask) == 28 &&
                offsetof(RaycastCommand, Triggers) == 32 && sizeof(RaycastCommand) == 36 &&
                sizeof(Engine::LayerSet) == 4 && sizeof(Engine::QueryTriggers) == 4);
  const RaycastCommand pattern(data.Position, Engine::Vec3(0.0f), 0.0f, data.ObstacleLayer);
  const __m128 origin = _mm_setr_ps(data.Position.x, data.Position.y, data.Position.z, 0.0f);
  int32_t layerBits;
  int32_t triggerBits;
  std::memcpy(&layerBits, &pattern.LayerMask, 4);
  std::memcpy(&triggerBits, &pattern.Triggers, 4);
  const __m128 layers = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, layerBits));
  for (int32_t k = firstSlot; k < endSlot; ++k) {
    auto* out = reinterpret_cast<float*>(&Commands[b + static_cast<size_t>(k)]);
    const Engine::Vec3 d = local ? local[k] : Engine::Vec3(out[3], out[4], out[5]);
    const float x = s * d.z + c * d.x;
    const float z = c * d.z - s * d.x;
    const float length = k < f - 1 ? longRange : shortRange;
    _mm_storeu_ps(out, _mm_or_ps(origin, _mm_setr_ps(0.0f, 0.0f, 0.0f, x)));
    _mm_storeu_ps(out + 4, _mm_or_ps(layers, _mm_setr_ps(0.0f, z, length, 0.0f)));
    std::memcpy(out + 8, &triggerBits, 4);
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
