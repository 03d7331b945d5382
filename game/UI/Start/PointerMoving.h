#pragma once
// The finger hint of the start screen: loops along a smooth path through the authored points,
// one lap every `_movingTime` seconds, from its first frame until the screen goes.
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Tween/TweenHandle.h"

namespace Engine {
class Transform;
}

namespace UI::Start {

class PointerMoving final : public Engine::Component {
 public:
  // Authoring. Points are read (as local positions) on the first frame.
  // [Limits: seconds >= 0; NaN and negatives are taken as 0]
  void SetMovingTime(float seconds);
  void SetPoints(std::vector<Engine::Transform*> points) { _points = std::move(points); }
  const Engine::TweenHandle& Moving() const { return _moving; }

  void Start() override;
  void OnDestroy() override;

 private:
  float _movingTime = 2.0f;
  std::vector<Engine::Transform*> _points;
  Engine::TweenHandle _moving;
};

}  // namespace UI::Start
