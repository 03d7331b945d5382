#pragma once
// The closest hit of a ray. A miss is a default RaycastHit: no collider, zero normal, zero point,
// zero distance.
#include "engine/Math/Vec.h"

namespace Engine {

class Collider;

struct RaycastHit {
  Vec3 Point{0.0f};       // world position of the hit, metres
  Vec3 Normal{0.0f};      // unit surface normal at Point, facing the ray; zero on a miss
  float Distance = 0.0f;  // metres from the ray origin along its normalised direction
  Engine::Collider* Collider = nullptr;

  bool Hit() const { return Collider != nullptr; }
};

}  // namespace Engine
