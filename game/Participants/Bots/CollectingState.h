#pragma once
// Walks to the crystal the brain picked. The short wait before setting off lets the pick-up that
// triggered the choice settle; the target is read when the wait ends, so a re-planned target
// wins over the one that was current at Begin.
#include "engine/Core/Routine.h"
#include "game/Participants/Bots/BotState.h"

namespace Mazes::Crystals {
class Crystal;
}

namespace Participants::Bots {

class CollectingState final : public BotState {
 public:
  static constexpr float Delay = 0.05f;  // seconds between Begin and setting off

  // Set by the brain before Begin; may be none only before the first choice.
  Mazes::Crystals::Crystal* Target = nullptr;

  // The wait is not stopped by Finish: when it ends the bot heads for the then-current Target if
  // its movement is active, whatever state is current.
  void Begin() override;
  std::string_view QualifiedName() const override { return "Participants.Bots.CollectingState"; }

 private:
  Engine::Routine CollectingRoutine();
};

}  // namespace Participants::Bots
