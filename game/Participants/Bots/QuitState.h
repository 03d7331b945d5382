#pragma once
// Walks into the bot's open portal: to the portal's own position, not its pay point, so that the
// bot enters the passing zone and is warped on.
#include <cstdint>

#include "game/Participants/Bots/BotState.h"

namespace Mazes::Portals {
class Portal;
}

namespace Participants::Bots {

class QuitState final : public BotState {
 public:
  // The bot's portal in its current maze; set by the brain.
  Mazes::Portals::Portal* Portal = nullptr;

  // [Units: metres] An arrival farther than this from the portal was not at the portal: a wait
  // left running by the collecting or pay state sent the bot elsewhere after this state began.
  static constexpr float kPortalReach = 1.0f;
  // Walks resumed towards the portal per turn; a portal the mesh cannot bring the bot within
  // PortalReach of is not retried every frame.
  static constexpr int32_t kMaxResumes = 3;

  void Enter() override;
  void Exit() override;
  std::string_view Name() const override { return "Participants::Bots::QuitState"; }

 private:
  void OnReached();

  int32_t _resumes = 0;
};

}  // namespace Participants::Bots
