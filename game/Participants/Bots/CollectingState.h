#pragma once
// Walks to the crystal the brain picked. The short wait before setting off lets the pick-up that
// triggered the choice settle; the target is read when the wait ends, so a re-planned target
// wins over the one that was current at Enter.
#include "engine/Core/Event.h"
#include "engine/Core/Routine.h"
#include "game/Participants/Bots/BotState.h"

namespace Mazes::Crystals {
class Crystal;
}

namespace Participants::Bots {

class CollectingState final : public BotState {
 public:
  static constexpr float kDelay = 0.05f;  // seconds between Enter and setting off

  // Set by the brain before Enter; may be none only before the first choice.
  Mazes::Crystals::Crystal* Target = nullptr;

  // The bot arrived where it headed for Target without picking it up: the crystal lies out of
  // reach (a thrown crystal that came down on a wall top). Only while the state is current, after
  // the wait has sent the bot off; a pick-up replans before arrival and never gets here.
  Engine::Event<> TargetMissed;

  // The wait is not stopped by Exit: when it ends the bot heads for the then-current Target if
  // its movement is active, whatever state is current.
  void Enter() override;
  void Exit() override;
  std::string_view Name() const override { return "Participants::Bots::CollectingState"; }

 private:
  Engine::Routine CollectingRoutine();
  void OnReached();

  // Set once this turn's walk to the target has begun: an arrival heard before that belongs to
  // the destination of the previous state.
  bool _isHeadingForTarget = false;
};

}  // namespace Participants::Bots
