/*
 * Starts one random walk per Enter and relays the movement's arrival as PointReached.
 */
#include "game/Participants/Bots/WalkingState.h"

#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

void WalkingState::Enter() {
  if (!_movement->IsActive()) return;
  _movement->MoveToRandomPositionInRadius(_radius);
  // Subscribed after the move is ordered, so a Reached raised inside that call is not relayed.
  _movement->Reached.Subscribe(this, &WalkingState::OnReached);
}

void WalkingState::Exit() {
  _movement->Reached.Unsubscribe(this, &WalkingState::OnReached);
  BotState::Exit();
}

}  // namespace Participants::Bots
