#pragma once
// An upright capsule: its axis is always the world y axis, whatever the object's rotation (our
// figures only turn about y). The radius scales with the larger of the absolute world x and z
// scales, the height with the absolute y scale.
#include "engine/Physics/Collider.h"

namespace Engine {

class CapsuleCollider final : public Collider {
 public:
  ColliderShape Shape() const override { return ColliderShape::Capsule; }

  Vec3 Center() const { return _center; }
  void SetCenter(Vec3 center);
  // Metres before scale. [Limits: >= 0; negative values are made positive]
  float Radius() const { return _radius; }
  void SetRadius(float radius);
  // Full height, caps included, metres before scale; a height below twice the radius gives a
  // sphere. [Limits: >= 0]
  float Height() const { return _height; }
  void SetHeight(float height);

 protected:
  void BuildWorldShape(detail::WorldShape& out) const override;
  bool ShapeIgnoresTurns() const override { return _center == Vec3(0.0f); }

 private:
  Vec3 _center{0.0f};
  float _radius = 0.5f;
  float _height = 2.0f;
};

}  // namespace Engine
