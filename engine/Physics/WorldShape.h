#pragma once
// A collider's shape in world space, as the queries see it. Private to the physics module.
#include <cstdint>

#include "engine/Math/Vec.h"
#include "engine/Physics/Aabb.h"

namespace Engine::detail {

enum class ShapeKind : uint8_t {
  AlignedBox,  // a box whose axes are the world axes (turns by quarter turns are folded in)
  Box,         // any other box
  Sphere,
  Capsule,  // upright: core segment along world y
};

struct WorldShape {
  ShapeKind kind = ShapeKind::Sphere;
  Vec3 center{0.0f};
  Vec3 half{0.0f};  // boxes: half extents along their own axes (world axes for AlignedBox)
  Vec3 lo{0.0f};    // AlignedBox: center - half and center + half, kept so that every query
  Vec3 hi{0.0f};    // works from the very same floats
  Vec3 axis[3] = {kVec3Right, kVec3Up, kVec3Forward};  // Box: world directions of its axes
  float radius = 0.0f;                                 // Sphere, Capsule
  float halfSegment = 0.0f;  // Capsule: the core runs from center -/+ halfSegment along y
  Aabb bounds;
  bool finite = true;  // a shape with a NaN or infinite value takes part in nothing
};

}  // namespace Engine::detail
