#include "game/Participants/Bots/QuitSate.h"

#include "game/Mazes/Portals/Portal.h"
#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

void QuitSate::Begin() {
  if (Movement->IsActive() && Portal) Movement->MoveTo(Portal->GetTransform().Position());
}

}  // namespace Participants::Bots
