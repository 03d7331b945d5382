#include "game/ViewFields/ViewFieldRaycastsPrepareJob.h"

#include <cmath>
#include <cstddef>

namespace ViewFields {

namespace {
constexpr float kDegToRad = 0.017453292f;
}

void ViewFieldRaycastsPrepareJob::Execute(int index) {
  if (index < 0 || static_cast<size_t>(index) >= DataArray.size()) return;
  _data = DataArray[static_cast<size_t>(index)];
  PrepareRaycasts(index);
}

Engine::Vec3 ViewFieldRaycastsPrepareJob::GetDirFromAngle(float angle, bool angleIsGlobal) const {
  if (!angleIsGlobal) angle += _data.EulerAngles.y;
  const float radians = angle * kDegToRad;
  return {std::sin(radians), 0.0f, std::cos(radians)};
}

void ViewFieldRaycastsPrepareJob::PrepareRaycasts(int index) {
  const int32_t f = _data.ForwardViewStepsCount;
  const int32_t a = _data.AroundViewStepsCount;
  if (_data.Problem() != nullptr || RaycastsPerEntity != f + a) return;
  const size_t b = static_cast<size_t>(index) * static_cast<size_t>(RaycastsPerEntity);
  if (Commands.size() < b + static_cast<size_t>(RaycastsPerEntity)) return;

  const float h = _data.EulerAngles.y;
  const float forwardStep = _data.AngleOfView / static_cast<float>(f);
  const float aroundStep = _data.LeftoverAngleOfView / static_cast<float>(a);

  // Both passes include their end ray; slot F is written here and overwritten below.
  const float forwardStart = h - _data.AngleOfView * 0.5f;
  for (int32_t i = 0; i <= f; ++i) {
    const Engine::Vec3 dir =
        GetDirFromAngle(forwardStart + forwardStep * static_cast<float>(i), true);
    Commands[b + static_cast<size_t>(i)] =
        Engine::RaycastCommand(_data.Position, dir, _data.RangeOfView, _data.ObstacleLayer);
  }
  const float aroundStart = h + 180.0f - _data.LeftoverAngleOfView * 0.5f;
  const size_t aroundSlot = b + static_cast<size_t>(f) - 1;
  for (int32_t j = 0; j <= a; ++j) {
    const Engine::Vec3 dir =
        GetDirFromAngle(aroundStart + aroundStep * static_cast<float>(j), true);
    Commands[aroundSlot + static_cast<size_t>(j)] =
        Engine::RaycastCommand(_data.Position, dir, _data.BackRangeOfView, _data.ObstacleLayer);
  }
}

}  // namespace ViewFields
