/*
 * Runs a stun as one routine with two waits, while _isStunned tells Exit whether it is cutting the
 * stun short or following its normal end.
 */
#include "game/Participants/Bots/StunState.h"

#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

void StunState::Init(BotMovement& movement) {
  BotState::Init(movement);
  _isStunned = false;
  _firstDelay = Engine::Seconds{_duration - _preFinish};
  _secondsDelay = Engine::Seconds{_preFinish};
}

void StunState::Enter() {
  _routine = _movement->StartRoutine(StunRoutine());
}

void StunState::Exit() {
  if (_routine.IsValid()) _movement->StopRoutine(_routine);
  if (_isStunned) {
    Reset();
    return;
  }
  BotState::Exit();
}

Engine::Routine StunState::StunRoutine() {
  _isStunned = true;
  _movement->Stun();
  co_await _firstDelay;
  PreFinished.Raise();
  co_await _secondsDelay;
  Reset();
}

void StunState::Reset() {
  // Cleared before the event, so an Exit called from a Finished handler takes the plain branch and
  // cannot raise Finished again.
  _isStunned = false;
  Finished.Raise();
}

}  // namespace Participants::Bots
