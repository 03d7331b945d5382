#include "game/ViewFields/ViewFieldRaycastsPrepareJob.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ViewFields {

namespace {

constexpr float kDegToRad = 0.017453292f;

Engine::Vec3 DirFromGlobalAngle(float angle) {
  const float radians = angle * kDegToRad;
  return {std::sin(radians), 0.0f, std::cos(radians)};
}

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

  const float h = data.EulerAngles.y;
  const float forwardStep = data.AngleOfView / static_cast<float>(f);
  const float aroundStep = data.LeftoverAngleOfView / static_cast<float>(a);

  // Both passes include their end ray, and the around pass starts at slot F - 1, overwriting
  // the forward rays F - 1 and F: each slot is written here with the ray that ends up in it.
  const float forwardStart = h - data.AngleOfView * 0.5f;
  const int32_t forwardEnd = std::min(endSlot, f - 1);
  const float aroundStart = h + 180.0f - data.LeftoverAngleOfView * 0.5f;
  const size_t aroundSlot = b + static_cast<size_t>(f) - 1;
  const int32_t aroundFirst = std::max(firstSlot, f - 1) - (f - 1);
  const bool cached = Directions.size() >= b + static_cast<size_t>(RaycastsPerEntity);
  if (cached && DirectionsReady) {
    for (int32_t i = firstSlot; i < forwardEnd; ++i) {
      const size_t slot = b + static_cast<size_t>(i);
      Commands[slot] = Engine::RaycastCommand(data.Position, Directions[slot], data.RangeOfView,
                                              data.ObstacleLayer);
    }
    for (int32_t j = aroundFirst; j + (f - 1) < endSlot; ++j) {
      const size_t slot = aroundSlot + static_cast<size_t>(j);
      Commands[slot] = Engine::RaycastCommand(data.Position, Directions[slot],
                                              data.BackRangeOfView, data.ObstacleLayer);
    }
    return;
  }
  // The loops stay as plain as this so that each sine and cosine pair becomes one sincosf
  // call, as it always has.
  for (int32_t i = firstSlot; i < forwardEnd; ++i) {
    const Engine::Vec3 dir = DirFromGlobalAngle(forwardStart + forwardStep * static_cast<float>(i));
    Commands[b + static_cast<size_t>(i)] =
        Engine::RaycastCommand(data.Position, dir, data.RangeOfView, data.ObstacleLayer);
  }
  for (int32_t j = aroundFirst; j + (f - 1) < endSlot; ++j) {
    const Engine::Vec3 dir = DirFromGlobalAngle(aroundStart + aroundStep * static_cast<float>(j));
    Commands[aroundSlot + static_cast<size_t>(j)] =
        Engine::RaycastCommand(data.Position, dir, data.BackRangeOfView, data.ObstacleLayer);
  }
  if (cached)
    for (int32_t k = firstSlot; k < endSlot; ++k)
      Directions[b + static_cast<size_t>(k)] = Commands[b + static_cast<size_t>(k)].Direction;
}

}  // namespace ViewFields
