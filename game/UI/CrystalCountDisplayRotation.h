#pragma once
// Keeps a participant's crystal counter facing one way while the participant turns under it.
// Runs after every frame, once the participant's heading for the frame is known.
#include "engine/Core/Component.h"
#include "engine/Math/Vec.h"

namespace UI {

class CrystalCountDisplayRotation final : public Engine::Component {
 public:
  // Authoring: the world rotation the counter keeps.
  void SetRotation(Engine::Quat rotation) { _rotation = rotation; }

  void LateUpdate() override;

 private:
  Engine::Quat _rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace UI
