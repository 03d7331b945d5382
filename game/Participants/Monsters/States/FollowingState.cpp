#include "game/Participants/Monsters/States/FollowingState.h"

#include "game/Participants/Monsters/MonsterMovement.h"
#include "game/Participants/Participant.h"

namespace Participants::Monsters::States {

void FollowingState::Begin() {
  if (!Movement()) return;
  _isActive = true;
  _delay = Engine::Seconds{kFollowInterval};
  _following = Movement()->StartRoutine(SetPositionRoutine());
}

void FollowingState::Finish() {
  if (!Movement()) return;
  MonsterState::Finish();
  if (_following.IsValid()) Movement()->StopRoutine(_following);
  _following.Reset();
  _isActive = false;
}

Engine::Routine FollowingState::SetPositionRoutine() {
  while (_isActive) {
    co_await _delay;
    if (_target) Movement()->MoveTo(_target->GetTransform().Position());
  }
}

}  // namespace Participants::Monsters::States
