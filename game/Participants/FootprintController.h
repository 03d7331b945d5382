#pragma once
// Leaves a footprint where a foot touches the ground. The walking animation raises the events
// "SetLeftFootprint" and "SetRightFootprint" at its footsteps; nothing in code calls them. The
// prints take the participant's colour, set by Participant.Init, and the body's heading.
#include <string_view>

#include "engine/Core/Component.h"
#include "engine/Math/Rgba.h"

namespace Pooling {
class PoolManager;
}

namespace Participants {

class FootprintController final : public Engine::Component {
 public:
  void SetColor(Engine::Rgba color) { _color = color; }
  Engine::Rgba Color() const { return _color; }
  void SetLeftFootprint();
  void SetRightFootprint();

  // Authoring.
  void SetLeftFoot(Engine::Transform* foot) { _leftFoot = foot; }
  void SetRightFoot(Engine::Transform* foot) { _rightFoot = foot; }

  // Takes the shared pool manager; without one, or without a Footprint pool in it (logged), the
  // steps leave no print.
  void Start() override;
  bool HandleMessage(std::string_view name) override;

 private:
  void SetFootprint(const Engine::Transform* foot);

  Engine::Transform* _leftFoot = nullptr;
  Engine::Transform* _rightFoot = nullptr;
  Engine::Rgba _color{1.0f, 1.0f, 1.0f, 1.0f};
  Pooling::PoolManager* _poolManager = nullptr;
};

}  // namespace Participants
