/*
 * Measures the gap between successive counter readings and stores the new reading in every branch,
 * so time that is clamped away is dropped, not carried into the next frame.
 */
#include "backend/FrameClock.h"

#include <cmath>

namespace Backend {

FrameClock::FrameClock(double clampSeconds)
    : _clamp(std::isfinite(clampSeconds) && clampSeconds > 0.0 ? clampSeconds : 0.1) {}

double FrameClock::Tick(uint64_t counter, uint64_t frequency) {
  if (!_started || frequency == 0) {
    _started = true;
    _last = counter;
    return 0.0;
  }
  // Checked before subtracting, because the unsigned difference would wrap to a huge value.
  if (counter <= _last) {
    _last = counter;
    return 0.0;
  }
  const double seconds = static_cast<double>(counter - _last) / static_cast<double>(frequency);
  _last = counter;
  if (seconds > _clamp) {
    ++_clampedFrames;
    return _clamp;
  }
  return seconds;
}

void FrameClock::Restart(uint64_t counter) {
  _started = true;
  _last = counter;
}

}  // namespace Backend
