/*
 * Turns its object about the object's own z axis by speed times frame time; an infinite speed,
 * like NaN, is stored as 0.
 */
#include "game/UI/FinishPanel/RaysRotator.h"

#include <cmath>

#include "engine/Core/Time.h"

namespace UI::FinishPanel {

void RaysRotator::SetRotationSpeed(float degreesPerSecond) {
  _rotationSpeed = std::isfinite(degreesPerSecond) ? degreesPerSecond : 0.0f;
}

void RaysRotator::Update() {
  GetTransform().Rotate(Engine::Vec3(0.0f, 0.0f, 1.0f), _rotationSpeed * GetTime().DeltaTime(),
                        Engine::Space::Self);
}

}  // namespace UI::FinishPanel
