#include "game/Participants/Monsters/MonsterMovement.h"

#include "engine/Navigation/NavMeshAgent.h"

namespace Participants::Monsters {

Engine::SystemRandom& MonsterMovement::Random() {
  // One clock-seeded generator for every mover: wandering need not repeat from a level seed.
  static Engine::SystemRandom random;
  return random;
}

void MonsterMovement::SeedRandom(uint64_t seed) { Random() = Engine::SystemRandom(seed); }

Engine::Vec3 MonsterMovement::GetOffset(float radius) {
  const float u1 = float(Random().NextDouble());
  const float u2 = float(Random().NextDouble());
  const float u3 = float(Random().NextDouble());
  const float u4 = float(Random().NextDouble());
  float x = (0.5f + 0.5f * u1) * radius;
  float z = (0.5f + 0.5f * u2) * radius;
  if (u3 > 0.5f) x = -x;
  if (u4 > 0.5f) z = -z;
  return {x, 0.0f, z};
}

void MonsterMovement::Awake() { _agent = GetComponent<Engine::NavMeshAgent>(); }

void MonsterMovement::OnEnable() {
  Enabled.Subscribe(this, &MonsterMovement::OnEnabled);
  Disabled.Subscribe(this, &MonsterMovement::OnDisabled);
}

void MonsterMovement::OnDisable() {
  Enabled.Unsubscribe(this, &MonsterMovement::OnEnabled);
  Disabled.Unsubscribe(this, &MonsterMovement::OnDisabled);
}

void MonsterMovement::Start() { _isActive = true; }

void MonsterMovement::SetPriority(int agentPriority) {
  if (_agent) _agent->SetAvoidancePriority(agentPriority);
}

void MonsterMovement::SetSpeed(float speed) {
  if (_agent) _agent->SetSpeed(speed);
}

void MonsterMovement::WarpTo(Engine::Vec3 position) {
  if (_agent) _agent->Warp(position);
}

void MonsterMovement::Enable() {
  if (_agent) {
    _agent->SetEnabled(true);
    _agent->ResetPath();
    _agent->SetIsStopped(false);
  }
  Enabled.Raise();
}

void MonsterMovement::Disable() {
  Disabled.Raise();
  if (_agent) {
    _agent->SetIsStopped(true);
    _agent->SetEnabled(false);
  }
}

void MonsterMovement::OnEnabled() { _isActive = true; }

void MonsterMovement::OnDisabled() {
  if (_checkDestinationRoutine.IsValid()) StopRoutine(_checkDestinationRoutine);
  _checkDestinationRoutine.Reset();
  if (_agent && _agent->IsActiveAndEnabled()) _agent->ResetPath();
  _isActive = false;
}

void MonsterMovement::MoveTo(Engine::Vec3 position) { SetDestination(position); }

void MonsterMovement::MoveToRandomPositionInRadius(float radius) {
  SetDestination(GetTransform().Position() + GetOffset(radius));
}

void MonsterMovement::Stop() {
  if (_agent && _agent->IsActiveAndEnabled()) _agent->ResetPath();
  Staying.Raise();
}

void MonsterMovement::SetDestination(Engine::Vec3 position) {
  if (_checkDestinationRoutine.IsValid()) StopRoutine(_checkDestinationRoutine);
  if (_agent && _agent->IsActiveAndEnabled()) _agent->SetDestination(position);
  Moving.Raise();
  _checkDestinationRoutine = StartRoutine(CheckDestinationRoutine());
}

Engine::Routine MonsterMovement::CheckDestinationRoutine() {
  // Without an agent there is nothing to arrive with.
  if (!_agent) co_return;
  // A squared speed against a distance, as the bots' movers compare it: a standing body passes
  // at once, a moving one once it has slowed near its stopping distance.
  co_await Engine::While{[this] {
    const Engine::Vec3 velocity = _agent->Velocity();
    return glm::dot(velocity, velocity) > _agent->StoppingDistance();
  }};
  if (!_agent->IsActiveAndEnabled()) co_return;
  co_await Engine::While{
      [this] { return _agent->RemainingDistance() > _agent->StoppingDistance(); }};
  Reached.Raise();
}

}  // namespace Participants::Monsters
