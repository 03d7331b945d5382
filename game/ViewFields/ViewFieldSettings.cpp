#include "game/ViewFields/ViewFieldSettings.h"

#include "engine/Math/MathUtil.h"

namespace ViewFields {

int32_t ViewFieldSettings::StepsCount(float degrees, float meshResolution) {
  return Engine::Math::RoundToInt(degrees * meshResolution);
}

const char* ViewFieldSettings::StepCountsProblem(int32_t forward, int32_t around) {
  // The step angles divide by these counts and the around pass starts at slot forward - 1.
  if (forward < 1) return "the view angle gives fewer than one forward ray";
  if (around < 1) return "the angle left behind the cone gives fewer than one around ray";
  if (int64_t{forward} + int64_t{around} > kMaxRaysPerCone)
    return "the view field would need more rays than a cone may have";
  return nullptr;
}

}  // namespace ViewFields
