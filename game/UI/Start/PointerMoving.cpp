/*
 * Starts one endless tween through the non-null points and keeps its handle for OnDestroy.
 */
#include "game/UI/Start/PointerMoving.h"

#include <cmath>

#include "engine/Tween/Tween.h"

namespace UI::Start {

void PointerMoving::SetMovingTime(float seconds) {
  _movingTime = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

void PointerMoving::Start() {
  std::vector<Engine::Vec3> waypoints;
  waypoints.reserve(_points.size());
  for (Engine::Transform* point : _points)
    if (point) waypoints.push_back(point->LocalPosition());
  _moving = Engine::Tween::Path(GetTransform(), waypoints, _movingTime, Engine::PathSpace::Local)
                .SetEase(Engine::Ease::Linear)
                .SetLoops(-1);
}

void PointerMoving::OnDestroy() {
  // The tween never completes by itself, so it must be stopped here.
  _moving.Kill();
}

}  // namespace UI::Start
