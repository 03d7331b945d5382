/*
 * Drives a navigation agent to one destination at a time and raises Reached on arrival. MoveTo and
 * the random variant both end in SetDestination, which cancels the running check before starting a
 * new one. The check waits first for the body to slow down, then for the remaining distance to
 * fall within the stopping distance.
 */
#include "game/Participants/AiMovement.h"

#include "engine/Core/Scene.h"
#include "engine/Core/Transform.h"
#include "engine/Navigation/NavMeshAgent.h"

namespace Participants {

// The first two draws set the sizes, the last two the signs: with radius 4, u1 = 0.5 gives x = 3,
// and u3 = 0.7 turns it to -3. Changing the number or order of draws alters every later
// destination from the same seed.
Engine::Vec3 AiMovement::GetOffset(Engine::SystemRandom& random, float radius) {
  const float u1 = float(random.NextDouble());
  const float u2 = float(random.NextDouble());
  const float u3 = float(random.NextDouble());
  const float u4 = float(random.NextDouble());
  float x = (0.5f + 0.5f * u1) * radius;
  float z = (0.5f + 0.5f * u2) * radius;
  if (u3 > 0.5f) x = -x;
  if (u4 > 0.5f) z = -z;
  return {x, 0.0f, z};
}

void AiMovement::OnEnable() {
  GetScene().System<WanderRandom>();
  Enabled.Subscribe(this, &AiMovement::OnEnabled);
  Disabled.Subscribe(this, &AiMovement::OnDisabled);
}

void AiMovement::OnDisable() {
  Enabled.Unsubscribe(this, &AiMovement::OnEnabled);
  Disabled.Unsubscribe(this, &AiMovement::OnDisabled);
}

void AiMovement::Start() {
  _isActive = true;
}

void AiMovement::OnEnabled() {
  _isActive = true;
}

void AiMovement::OnDisabled() {
  if (_checkDestinationRoutine.IsValid()) {
    StopRoutine(_checkDestinationRoutine);
    _checkDestinationRoutine.Reset();
  }
  if (_agent && _agent->Enabled()) _agent->ResetPath();
  _isActive = false;
}

void AiMovement::MoveTo(Engine::Vec3 position) {
  SetDestination(position);
}

void AiMovement::MoveToRandomPositionInRadius(float radius) {
  Engine::SystemRandom& random = GetScene().System<WanderRandom>().Generator();
  SetDestination(GetTransform().Position() + GetOffset(random, radius));
}

void AiMovement::SetDestination(Engine::Vec3 position) {
  if (_checkDestinationRoutine.IsValid()) {
    StopRoutine(_checkDestinationRoutine);
    _checkDestinationRoutine.Reset();
  }
  if (_agent) _agent->SetDestination(position);
  OnMoving();
  _checkDestinationRoutine = StartRoutine(CheckDestinationRoutine());
}

Engine::Routine AiMovement::CheckDestinationRoutine() {
  // Squared speed against a distance, as the movers were tuned: a body counts as slowed down
  // once its speed squared no longer exceeds the stopping distance.
  co_await Engine::While{[this] {
    if (!_agent) return false;
    const Engine::Vec3 v = _agent->Velocity();
    // With a stopping distance of 0.25, the wait ends at a speed of 0.5 or less.
    return v.x * v.x + v.y * v.y + v.z * v.z > _agent->StoppingDistance();
  }};
  // An agent gone or switched off ends the check without raising Reached.
  if (!_agent || !_agent->Enabled()) {
    _checkDestinationRoutine.Reset();
    co_return;
  }
  co_await Engine::While{
      [this] { return _agent->RemainingDistance() > _agent->StoppingDistance(); }};
  // Cleared before the raise: a handler may call MoveTo, which would otherwise stop this very
  // routine, and clearing afterwards would lose the new check's handle.
  _checkDestinationRoutine.Reset();
  Reached.Raise();
}

}  // namespace Participants
