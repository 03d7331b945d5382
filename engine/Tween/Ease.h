#pragma once
// Easing curves for tweens. Every curve maps 0 to 0 and 1 to 1; the Back curves overshoot
// (go below 0 or above 1 in between), the others stay inside [0, 1].
#include <cstdint>

namespace Engine {

enum class Ease : uint8_t {
  Linear,
  InQuad,
  OutQuad,  // the default of every tween
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,
  InOutBack,
  OutBounce,
};

class Easing {
 public:
  // The eased fraction of `t`. [Limits: t is clamped to [0, 1]; NaN gives 0]
  static float Evaluate(Ease ease, float t);
};

}  // namespace Engine
