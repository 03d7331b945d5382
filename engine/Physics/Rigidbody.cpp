#include "engine/Physics/Rigidbody.h"

#include <cmath>

#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Physics/PhysicsWorld.h"

namespace Engine {

Rigidbody::~Rigidbody() {
  if (_world) _world->Unregister(*this);
}

void Rigidbody::SetVelocity(Vec3 velocity) {
  if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y) || !std::isfinite(velocity.z)) {
    // A NaN here would carry the object, and every query touching it, off into nowhere.
    Log::Warning("Rigidbody on '" + GetGameObject().Name() + "': non-finite velocity ignored");
    return;
  }
  _velocity = velocity;
}

void Rigidbody::OnEnable() {
  GetScene().System<PhysicsWorld>().Register(*this);
}

void Rigidbody::OnDisable() {
  if (_world) _world->Unregister(*this);
}

}  // namespace Engine
