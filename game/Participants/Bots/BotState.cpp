#include "game/Participants/Bots/BotState.h"

#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

// Before Init there is no mover, and nothing happens.
void BotState::Exit() {
  if (_movement) _movement->Stop();
}

}  // namespace Participants::Bots
