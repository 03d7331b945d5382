#include "game/Participants/Bots/CollectingState.h"

#include "game/Mazes/Crystals/Crystal.h"
#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

void CollectingState::Enter() {
  _isHeadingForTarget = false;
  Movement->Reached.Subscribe(this, &CollectingState::OnReached);
  Movement->StartRoutine(CollectingRoutine());
}

void CollectingState::Exit() {
  Movement->Reached.Unsubscribe(this, &CollectingState::OnReached);
  BotState::Exit();
}

Engine::Routine CollectingState::CollectingRoutine() {
  co_await Engine::Seconds{Delay};
  if (Movement->IsActive() && Target) {
    Movement->MoveTo(Target->GetTransform().Position());
    _isHeadingForTarget = true;
  }
}

void CollectingState::OnReached() {
  if (_isHeadingForTarget) TargetMissed.Raise();
}

}  // namespace Participants::Bots
