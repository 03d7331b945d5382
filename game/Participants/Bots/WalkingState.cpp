#include "game/Participants/Bots/WalkingState.h"

#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

void WalkingState::Enter() {
  if (!Movement->IsActive()) return;
  Movement->MoveToRandomPositionInRadius(_radius);
  Movement->Reached.Subscribe(this, &WalkingState::OnReached);
}

void WalkingState::Exit() {
  Movement->Reached.Unsubscribe(this, &WalkingState::OnReached);
  BotState::Exit();
}

}  // namespace Participants::Bots
