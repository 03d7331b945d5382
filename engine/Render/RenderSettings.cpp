/*
 * Keeps the sun direction at unit length and the fog end no nearer than its start.
 */
#include "engine/Render/RenderSettings.h"

#include <algorithm>
#include <cmath>

namespace Engine {

RenderSettings::RenderSettings(Scene& scene)
    : SceneSystem(scene), _lightDirection(glm::normalize(Vec3{0.35f, -1.0f, 0.5f})) {}

void RenderSettings::SetLightDirection(Vec3 direction) {
  const float len = glm::length(direction);
  // Negated so that a NaN length is refused too; the previous direction then stays.
  if (!(len > 1e-6f) || !std::isfinite(len)) return;
  _lightDirection = direction / len;
}

void RenderSettings::SetFogRange(float start, float end) {
  _fogStart = std::max(0.0f, start);
  _fogEnd = std::max(_fogStart, end);
}

}  // namespace Engine
