#pragma once
// A box in the object's local frame: it turns with the object's world rotation and scales with
// its world scale (absolute values).
#include "engine/Physics/Collider.h"

namespace Engine {

class BoxCollider final : public Collider {
 public:
  ColliderShape Shape() const override { return ColliderShape::Box; }

  // Local centre, metres before scale.
  Vec3 Center() const { return _center; }
  void SetCenter(Vec3 center);
  // Full edge lengths, metres before scale. [Limits: each >= 0; negative values are made positive]
  Vec3 Size() const { return _size; }
  void SetSize(Vec3 size);
  Vec3 HalfExtents() const { return _size * 0.5f; }
  void SetHalfExtents(Vec3 halfExtents) { SetSize(halfExtents * 2.0f); }

 protected:
  void BuildWorldShape(detail::WorldShape& out) const override;

 private:
  Vec3 _center{0.0f};
  Vec3 _size{1.0f};
};

}  // namespace Engine
