/*
 * Keeps a monster heading for its target through a repeating routine that lives on the mover from
 * Enter to Exit.
 */
#include "game/Participants/Monsters/States/FollowingState.h"

#include "game/Participants/Monsters/MonsterMovement.h"
#include "game/Participants/Participant.h"

namespace Participants::Monsters::States {

void FollowingState::Enter() {
  if (!Movement()) return;
  _isActive = true;
  _delay = Engine::Seconds{kFollowInterval};
  _following = Movement()->StartRoutine(SetPositionRoutine());
}

void FollowingState::Exit() {
  if (!Movement()) return;
  MonsterState::Exit();
  // _isActive is tested before the wait, so a routine left sleeping would wake and set one more
  // destination.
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
