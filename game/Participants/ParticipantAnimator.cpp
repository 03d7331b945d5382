/*
 * Turns movement events into a bool on the animator, death and respawn into switching it off and
 * on, and a finish into a trigger drawn from a pool shared by the scene. Take shrinks that pool
 * and Refresh refills it.
 */
#include "game/Participants/ParticipantAnimator.h"

#include "engine/Animation/Animator.h"
#include "engine/Core/Random.h"
#include "engine/Core/Scene.h"

namespace Participants {

FinishCelebrations::FinishCelebrations(Engine::Scene& scene) : SceneSystem(scene) {
  _free.reserve(4);
  Refresh();
}

void FinishCelebrations::Refresh() {
  _free = {Engine::Animator::StringToHash("Finish 1"), Engine::Animator::StringToHash("Finish 2"),
           Engine::Animator::StringToHash("Finish 3"), Engine::Animator::StringToHash("Finish 4")};
}

std::optional<int> FinishCelebrations::Take(Engine::Random& random) {
  if (_free.empty()) return std::nullopt;
  // The upper bound has to be exclusive: with three left, the index may be 0, 1 or 2.
  const int index = random.Range(0, int(_free.size()));
  const int hash = _free[size_t(index)];
  // Later entries move down: once index 1 is taken from a full pool, index 1 holds "Finish 3".
  _free.erase(_free.begin() + index);
  return hash;
}

int ParticipantAnimator::IsMovingHash() {
  return Engine::Animator::StringToHash("IsMoving");
}

void ParticipantAnimator::OnMoving() {
  if (_animator) _animator->SetBool(IsMovingHash(), true);
}

void ParticipantAnimator::OnStaying() {
  if (_animator) _animator->SetBool(IsMovingHash(), false);
}

void ParticipantAnimator::OnDied(Participant& /*participant*/) {
  if (_animator) _animator->SetEnabled(false);
}

void ParticipantAnimator::OnRespawned() {
  if (_animator) _animator->SetEnabled(true);
}

void ParticipantAnimator::OnFinished(Participant& /*participant*/) {
  // Drawn before the animator is checked, so a finisher without one still uses up a celebration.
  const std::optional<int> hash = GetScene().System<FinishCelebrations>().Take(GetRandom());
  if (hash && _animator) _animator->SetTrigger(*hash);
}

}  // namespace Participants
