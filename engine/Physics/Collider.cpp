/*
 * Ties a collider to the physics world: enabling registers it, disabling or destruction
 * unregisters it, and changes refresh it only while _world is set.
 */
#include "engine/Physics/Collider.h"

#include "engine/Core/Scene.h"
#include "engine/Physics/PhysicsWorld.h"
#include "engine/Physics/WorldShape.h"

namespace Engine {

Collider::~Collider() {
  if (_world) _world->Unregister(*this);
}

void Collider::SetTrigger(bool trigger) {
  if (_trigger == trigger) return;
  _trigger = trigger;
  if (_world) _world->Refresh(*this);
}

// Builds a fresh shape from the current transform, so it also answers while unregistered.
Aabb Collider::Bounds() const {
  detail::WorldShape shape;
  BuildWorldShape(shape);
  return shape.Bounds;
}

void Collider::ShapeChanged() {
  if (_world) _world->Refresh(*this);
}

void Collider::OnEnable() {
  GetScene().System<PhysicsWorld>().Register(*this);
}

void Collider::OnDisable() {
  if (_world) _world->Unregister(*this);
}

}  // namespace Engine
