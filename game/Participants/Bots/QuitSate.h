#pragma once
// Walks into the bot's open portal: to the portal's own position, not its pay point, so that the
// bot enters the passing zone and is warped on.
#include "game/Participants/Bots/BotState.h"

namespace Mazes::Portals {
class Portal;
}

namespace Participants::Bots {

class QuitSate final : public BotState {
 public:
  // The bot's portal in its current maze; set by the brain.
  Mazes::Portals::Portal* Portal = nullptr;

  void Begin() override;
  std::string_view QualifiedName() const override { return "Participants.Bots.QuitSate"; }
};

}  // namespace Participants::Bots
