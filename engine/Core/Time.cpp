/*
 * Setters keep the clock's settings finite and in range; Reset restarts game time but leaves the
 * settings, real time and both counters as they are.
 */
#include "engine/Core/Time.h"

#include <cmath>

namespace Engine {

void Time::SetFixedDeltaTime(float seconds) {
  if (std::isfinite(seconds) && seconds > 0.0f) _fixedDeltaTime = seconds;
}

void Time::SetTimeScale(float scale) {
  // Infinity also becomes 0, so it pauses.
  _timeScale = (std::isfinite(scale) && scale > 0.0f) ? scale : 0.0f;
}

void Time::SetMaximumDeltaTime(float seconds) {
  if (std::isfinite(seconds) && seconds > 0.0f) _maximumDeltaTime = seconds;
}

void Time::Reset() {
  _deltaTime = 0.0f;
  _unscaledDeltaTime = 0.0f;
  _time = 0.0;
  _fixedTime = 0.0;
  _accumulator = 0.0;
  _inFixedStep = false;
}

}  // namespace Engine
