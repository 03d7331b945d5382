/*
 * Walks the monster to its centre and polls the distance until it has arrived, then raises
 * Reached.
 */
#include "game/Participants/Monsters/States/ToCenterState.h"

#include "game/Participants/Monsters/MonsterMovement.h"

namespace Participants::Monsters::States {

void ToCenterState::Init(Engine::Vec3 center, MonsterMovement* movement) {
  MonsterState::Init(movement);
  _center = {center.x, 0.0f, center.z};
}

void ToCenterState::Enter() {
  if (!Movement()) return;
  Movement()->MoveTo(_center);
  _reachChecking = Movement()->StartRoutine(ReachChecking());
}

void ToCenterState::Exit() {
  if (!Movement()) return;
  MonsterState::Exit();
  if (_reachChecking.IsValid()) Movement()->StopRoutine(_reachChecking);
  _reachChecking.Reset();
}

Engine::Routine ToCenterState::ReachChecking() {
  co_await Engine::While{[this] {
    const Engine::Vec3 offset = Movement()->GetTransform().Position() - _center;
    // Squared lengths spare the root: an offset of (0.6, 0, 0.7) gives 0.85, which ends the wait.
    return glm::dot(offset, offset) > kReachSqrDistance;
  }};
  // The brain switches state inside this call, so Exit stops this routine before Raise returns.
  Reached.Raise();
}

}  // namespace Participants::Monsters::States
