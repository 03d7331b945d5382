#include "game/Participants/Bots/PayState.h"

#include "game/Mazes/Portals/Portal.h"
#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

void PayState::Begin() { Movement->StartRoutine(PaymentRoutine()); }

Engine::Routine PayState::PaymentRoutine() {
  co_await Engine::Seconds{Delay};
  if (Movement->IsActive() && Portal) Movement->MoveTo(Portal->PayPosition());
}

}  // namespace Participants::Bots
