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
  ShapeKind Kind = ShapeKind::Sphere;
  Vec3 Center{0.0f};
  Vec3 Half{0.0f};  // boxes: half extents along their own axes (world axes for AlignedBox)
  Vec3 Lo{0.0f};    // AlignedBox: center - half and center + half, kept so that every query
  Vec3 Hi{0.0f};    // works from the very same floats
  Vec3 Axis[3] = {kVec3Right, kVec3Up, kVec3Forward};  // Box: world directions of its axes
  float Radius = 0.0f;                                 // Sphere, Capsule
  float HalfSegment = 0.0f;  // Capsule: the core runs from center -/+ halfSegment along y
  Aabb Bounds;
  bool Finite = true;  // a shape with a NaN or infinite value takes part in nothing
};

}  // namespace Engine::detail
