#include "game/Participants/ParticipantAnimator.h"

#include "engine/Animation/Animator.h"
#include "engine/Core/Random.h"

namespace Participants {

int ParticipantAnimator::IsMovingHash() {
  static const int hash = Engine::Animator::StringToHash("IsMoving");
  return hash;
}

void ParticipantAnimator::Refresh() {
  _finishHash = {Engine::Animator::StringToHash("Finish 1"), Engine::Animator::StringToHash("Finish 2"),
                 Engine::Animator::StringToHash("Finish 3"), Engine::Animator::StringToHash("Finish 4")};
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
  if (_finishHash.empty()) return;
  const int index = GetRandom().Range(0, int(_finishHash.size()));
  const int hash = _finishHash[size_t(index)];
  _finishHash.erase(_finishHash.begin() + index);
  if (_animator) _animator->SetTrigger(hash);
}

}  // namespace Participants
