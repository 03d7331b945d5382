#pragma once
// Turns wall-clock ticks into the real delta handed to Scene::Frame. A frame that took longer
// than the clamp (window dragged, process stopped in the background) counts as the clamp, so the
// game never leaps forward; a clock that went backwards counts as nothing.
#include <cstdint>

namespace Backend {

class FrameClock {
 public:
  // [Limits: clampSeconds > 0; anything else falls back to 0.1]
  explicit FrameClock(double clampSeconds = 0.1);

  // Seconds since the previous Tick, clamped to [0, clamp]; the first Tick returns 0.
  // `counter` and `frequency` are the platform's performance counter and ticks per second.
  double Tick(uint64_t counter, uint64_t frequency);
  // The next Tick starts from here (after a pause or a blocking dialog).
  void Restart(uint64_t counter);

  double ClampSeconds() const { return _clamp; }
  uint64_t ClampedFrames() const { return _clampedFrames; }

 private:
  double _clamp;
  uint64_t _last = 0;
  bool _started = false;
  uint64_t _clampedFrames = 0;
};

}  // namespace Backend
