#pragma once
// A sphere around a local centre; its radius scales with the largest absolute world scale.
#include "engine/Physics/Collider.h"

namespace Engine {

class SphereCollider final : public Collider {
 public:
  ColliderShape Shape() const override { return ColliderShape::Sphere; }

  Vec3 Center() const { return _center; }
  void SetCenter(Vec3 center);
  // Metres before scale. [Limits: >= 0; negative values are made positive]
  float Radius() const { return _radius; }
  void SetRadius(float radius);

 protected:
  void BuildWorldShape(detail::WorldShape& out) const override;
  bool ShapeIgnoresTurns() const override { return _center == Vec3(0.0f); }

 private:
  Vec3 _center{0.0f};
  float _radius = 0.5f;
};

}  // namespace Engine
