#pragma once
// Axis-aligned bounds in world space, metres.
#include "engine/Math/Vec.h"

namespace Engine {

struct Aabb {
  Vec3 Min{0.0f};
  Vec3 Max{0.0f};

  Vec3 Center() const { return (Min + Max) * 0.5f; }
  Vec3 Extents() const { return (Max - Min) * 0.5f; }
  // Touching bounds overlap.
  bool Overlaps(const Aabb& other) const {
    return Min.x <= other.Max.x && other.Min.x <= Max.x && Min.y <= other.Max.y &&
           other.Min.y <= Max.y && Min.z <= other.Max.z && other.Min.z <= Max.z;
  }
};

}  // namespace Engine
