/*
 * Sends the movement to Center and relays its arrival.
 */
#include "game/Participants/Bots/ToCenterState.h"

#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

void ToCenterState::Enter() {
  if (!_movement->IsActive()) return;
  // Subscribed first, so an arrival raised from within MoveTo would still be heard.
  _movement->Reached.Subscribe(this, &ToCenterState::OnReached);
  _movement->MoveTo(Center);
}

void ToCenterState::Exit() {
  BotState::Exit();
  _movement->Reached.Unsubscribe(this, &ToCenterState::OnReached);
}

}  // namespace Participants::Bots
