#include "game/Participants/Bots/BotState.h"

#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

void BotState::Exit() {
  if (Movement) Movement->Stop();
}

}  // namespace Participants::Bots
