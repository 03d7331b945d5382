#include "game/Participants/Bots/ToCenterState.h"

#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

void ToCenterState::Begin() {
  if (!Movement->IsActive()) return;
  Movement->Reached.Subscribe(this, &ToCenterState::OnReached);
  Movement->MoveTo(Center);
}

void ToCenterState::Finish() {
  BotState::Finish();
  Movement->Reached.Unsubscribe(this, &ToCenterState::OnReached);
}

}  // namespace Participants::Bots
