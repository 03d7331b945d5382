#pragma once
// What a monster's vision hands to its cone: the shape of the fan and what stops it. The vision
// owns these values as authored settings and passes them on once, on its creation; the content
// loader checks them with Problem() so a cone that cannot be drawn is refused at load.
#include <cstdint>

#include "engine/Math/LayerSet.h"

namespace ViewFields {

struct ViewFieldSettings {
  // A cone with more rays than this is refused: its triangle indices would approach the int32
  // range and its frame buffers would run to megabytes per monster. 1,080 is the default.
  static constexpr int32_t kMaxRaysPerCone = 65536;

  // Rays per degree of the drawn fan. [Typical: 3]
  float MeshResolution = 3.0f;
  // Length of the forward rays, metres. [Typical: 12]
  float Range = 12.0f;
  // Length of the rays all around the monster, metres. [Typical: 2.5]
  float BackRange = 2.5f;
  // Full opening angle of the cone, degrees. [Limits: gives at least one forward and one around
  // ray at MeshResolution, so 0 < Angle < 360] [Typical: 60]
  float Angle = 60.0f;
  // Layers whose colliders cut the rays short.
  Engine::LayerSet ObstacleMask;

  // Rays over `degrees` at `meshResolution`, to the nearest integer with halves to even. NaN
  // gives 0; huge products saturate.
  static int32_t StepsCount(float degrees, float meshResolution);
  // Null when a fan of `forward` + `around` rays can be built, otherwise the reason it cannot.
  static const char* StepCountsProblem(int32_t forward, int32_t around);

  int32_t ForwardViewStepsCount() const { return StepsCount(Angle, MeshResolution); }
  int32_t AroundViewStepsCount() const { return StepsCount(360.0f - Angle, MeshResolution); }
  const char* Problem() const {
    return StepCountsProblem(ForwardViewStepsCount(), AroundViewStepsCount());
  }
};

}  // namespace ViewFields
