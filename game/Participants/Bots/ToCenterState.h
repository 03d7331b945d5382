#pragma once
// Walks to the centre of the maze (the average of its monsters' home points) to regroup after a
// payment.
#include "engine/Core/Event.h"
#include "engine/Math/Vec.h"
#include "game/Participants/Bots/BotState.h"

namespace Participants::Bots {

class ToCenterState final : public BotState {
 public:
  // The centre was reached; raised only while the state is current.
  Engine::Event<> Reached;

  // Set by the brain when the bot enters a maze.
  Engine::Vec3 Center{0.0f};

  void Enter() override;
  void Exit() override;
  std::string_view Name() const override { return "Participants::Bots::ToCenterState"; }

 private:
  void OnReached() { Reached.Raise(); }
};

}  // namespace Participants::Bots
