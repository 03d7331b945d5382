#pragma once
// The light rays behind the result: authored disabled, spinning about their own forward axis at
// `_rotationSpeed` once the finish panel has appeared.
#include "engine/Core/Component.h"

namespace UI::FinishPanel {

class RaysRotator final : public Engine::Component {
 public:
  void Enable() { SetEnabled(true); }

  // Authoring. [Limits: degrees per second, finite; NaN is taken as 0]
  void SetRotationSpeed(float degreesPerSecond);
  float RotationSpeed() const { return _rotationSpeed; }

  void Update() override;

 private:
  float _rotationSpeed = 0.0f;
};

}  // namespace UI::FinishPanel
