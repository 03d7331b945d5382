#pragma once
// Makes the colliders on its object and its descendants *moving* (see Collider) while it is active
// and enabled. A dynamic body (not kinematic) is moved by the world each physics step by its
// velocity (and by gravity when UseGravity is on), and its solid spheres are pushed out of solid
// boxes by the smallest translation; the part of the velocity that points into the box is removed.
// A kinematic body is moved only by whoever sets its transform.
//
// Threads: main thread only.
#include <cstdint>

#include "engine/Core/Component.h"
#include "engine/Math/Vec.h"

namespace Engine {

class PhysicsWorld;

class Rigidbody final : public Component {
 public:
  ~Rigidbody() override;

  // Metres per second, world space. [Limits: finite; a non-finite velocity is refused]
  Vec3 Velocity() const { return _velocity; }
  void SetVelocity(Vec3 velocity);
  bool IsKinematic() const { return _kinematic; }
  void SetKinematic(bool kinematic) { _kinematic = kinematic; }
  // Off by default: our flying objects follow authored curves.
  bool UseGravity() const { return _useGravity; }
  void SetUseGravity(bool useGravity) { _useGravity = useGravity; }

 private:
  friend class PhysicsWorld;
  void OnEnable() final;
  void OnDisable() final;

  PhysicsWorld* _world = nullptr;  // set while registered
  Vec3 _velocity{0.0f};
  uint32_t _order = 0;
  bool _kinematic = false;
  bool _useGravity = false;
};

}  // namespace Engine
