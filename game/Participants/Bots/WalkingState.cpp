#include "game/Participants/Bots/WalkingState.h"

#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

void WalkingState::Begin() {
  if (!Movement->IsActive()) return;
  Movement->MoveToRandomPositionInRadius(_radius);
  Movement->Reached.Subscribe(this, &WalkingState::OnReached);
}

void WalkingState::Finish() {
  Movement->Reached.Unsubscribe(this, &WalkingState::OnReached);
  BotState::Finish();
}

}  // namespace Participants::Bots
