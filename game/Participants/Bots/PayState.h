#pragma once
// Walks to the portal's pay point. Paying itself happens when the bot's collector enters the pay
// point's trigger; this state only brings the bot there.
#include "engine/Core/Event.h"
#include "engine/Core/Routine.h"
#include "game/Participants/Bots/BotState.h"

namespace Mazes::Portals {
class Portal;
}

namespace Participants::Bots {

class PayState final : public BotState {
 public:
  static constexpr float kDelay = 0.15f;  // seconds between Enter and setting off

  // The bot's portal in its current maze; set by the brain.
  Mazes::Portals::Portal* Portal = nullptr;

  // [Units: metres] How far past the pay point, away from the portal, StepOff walks.
  static constexpr float kStepOffDistance = 2.5f;

  // The bot stands on the pay point; raised only while the state is current, once per walk to
  // it. Paying starts when the collector enters the trigger, so a bot that was already inside
  // (it picked up its last crystal there) stands on the point without paying: the brain then
  // calls StepOff.
  Engine::Event<> PayPointReached;

  // As with collecting, Exit leaves the wait running: it still sends an active bot to the pay
  // point when it ends.
  void Enter() override;
  void Exit() override;
  // Walks StepOffDistance off the pay point and back onto it, so that the trigger is entered
  // again. Does nothing while the movement is inactive.
  void StepOff();
  std::string_view Name() const override { return "Participants::Bots::PayState"; }

 private:
  enum class Leg { Waiting, ToPayPoint, OffPayPoint };

  Engine::Routine PaymentRoutine();
  void OnReached();
  void GoToPayPoint();

  Leg _leg = Leg::Waiting;
};

}  // namespace Participants::Bots
