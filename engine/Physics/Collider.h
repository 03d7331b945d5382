#pragma once
// Base of the collision shapes. A collider is part of the physics world while it is active and
// enabled (Component::SetEnabled, GameObject::SetActive); it takes the layer of its object.
//
// Moving or static: a collider whose object or an ancestor carries an enabled Rigidbody is
// *moving* (tested every step against everything); any other collider is *static* and lives in
// the world's grid. Static colliders may still be moved: the world notices the new pose at its
// next sync (see PhysicsWorld) and re-files them, but they never meet each other: trigger pairs
// always involve at least one moving collider.
//
// Trigger notifications: after each physics step, when a pair on interacting layers of which at
// least one is a trigger begins or ends overlapping, OnTriggerEnter / OnTriggerExit(other) runs on
// every awake component of each collider's object (disabled components included, so a component
// can switch itself on in response), and on the attached Rigidbody's object if that is another
// one. Turning a collider off (disable, deactivate, destroy) drops its pairs without an exit.
//
// Threads: main thread only, like every component.
#include <cstdint>

#include "engine/Core/Component.h"
#include "engine/Physics/Aabb.h"

namespace Engine {

class PhysicsWorld;
class Rigidbody;
namespace detail {
struct WorldShape;
struct WorldData;
}  // namespace detail

enum class ColliderShape { Box, Sphere, Capsule };

class Collider : public Component {
 public:
  ~Collider() override;

  virtual ColliderShape Shape() const = 0;

  // Triggers report overlaps and never push. Changing it takes effect at once.
  bool IsTrigger() const { return _trigger; }
  void SetTrigger(bool trigger);

  int Layer() const { return GetGameObject().Layer(); }
  // The Rigidbody on this object or the nearest ancestor, resolved when either is enabled.
  Rigidbody* AttachedRigidbody() const { return _attachedRigidbody; }
  bool IsMoving() const { return _attachedRigidbody != nullptr; }
  // World bounds from the current transform.
  Aabb Bounds() const;
  // Registration order in its world: the key of the stable order of query results and
  // notifications. 0 until first enabled.
  uint32_t Id() const { return _id; }

 protected:
  // Shape parameters changed: re-filed at once if registered.
  void ShapeChanged();
  virtual void BuildWorldShape(detail::WorldShape& out) const = 0;
  // Whether the world shape reads the transform only through TransformPoint of a zero point and
  // LossyScale, so that turning the object in place cannot change it (see
  // Transform::PlaceStamp and Transform::OriginSurvivesTurns).
  virtual bool ShapeIgnoresTurns() const { return false; }

 private:
  friend class PhysicsWorld;
  friend struct detail::WorldData;
  void OnEnable() final;
  void OnDisable() final;

  PhysicsWorld* _world = nullptr;  // set while registered
  Rigidbody* _attachedRigidbody = nullptr;
  uint32_t _slot = 0;
  uint32_t _id = 0;
  bool _trigger = false;
};

}  // namespace Engine
