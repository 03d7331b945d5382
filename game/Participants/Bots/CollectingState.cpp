#include "game/Participants/Bots/CollectingState.h"

#include "game/Mazes/Crystals/Crystal.h"
#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

void CollectingState::Begin() { Movement->StartRoutine(CollectingRoutine()); }

Engine::Routine CollectingState::CollectingRoutine() {
  co_await Engine::Seconds{Delay};
  if (Movement->IsActive() && Target) Movement->MoveTo(Target->GetTransform().Position());
}

}  // namespace Participants::Bots
