#pragma once
// Walks to the portal's pay point. Paying itself happens when the bot's collector enters the pay
// point's trigger; this state only brings the bot there.
#include "engine/Core/Routine.h"
#include "game/Participants/Bots/BotState.h"

namespace Mazes::Portals {
class Portal;
}

namespace Participants::Bots {

class PayState final : public BotState {
 public:
  static constexpr float Delay = 0.15f;  // seconds between Begin and setting off

  // The bot's portal in its current maze; set by the brain.
  Mazes::Portals::Portal* Portal = nullptr;

  // As with collecting, Finish leaves the wait running: it still sends an active bot to the pay
  // point when it ends.
  void Begin() override;
  std::string_view QualifiedName() const override { return "Participants.Bots.PayState"; }

 private:
  Engine::Routine PaymentRoutine();
};

}  // namespace Participants::Bots
