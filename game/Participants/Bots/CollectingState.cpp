/*
 * Waits briefly after Enter, then sends the bot to Target's position and reports an arrival there
 * as a miss.
 */
#include "game/Participants/Bots/CollectingState.h"

#include "game/Mazes/Crystals/Crystal.h"
#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

void CollectingState::Enter() {
  // Cleared before subscribing, so a flag left set by an earlier turn cannot turn an early arrival
  // into a miss.
  _isHeadingForTarget = false;
  _movement->Reached.Subscribe(this, &CollectingState::OnReached);
  _movement->StartRoutine(CollectingRoutine());
}

void CollectingState::Exit() {
  _movement->Reached.Unsubscribe(this, &CollectingState::OnReached);
  BotState::Exit();
}

Engine::Routine CollectingState::CollectingRoutine() {
  co_await Engine::Seconds{kDelay};
  if (_movement->IsActive() && Target) {
    _movement->MoveTo(Target->GetTransform().Position());
    _isHeadingForTarget = true;
  }
}

void CollectingState::OnReached() {
  if (_isHeadingForTarget) TargetMissed.Raise();
}

}  // namespace Participants::Bots
