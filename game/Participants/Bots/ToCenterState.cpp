#include "game/Participants/Bots/ToCenterState.h"

#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

void ToCenterState::Enter() {
  if (!Movement->IsActive()) return;
  Movement->Reached.Subscribe(this, &ToCenterState::OnReached);
  Movement->MoveTo(Center);
}

void ToCenterState::Exit() {
  BotState::Exit();
  Movement->Reached.Unsubscribe(this, &ToCenterState::OnReached);
}

}  // namespace Participants::Bots
