#pragma once
// Wanders to a random point near the bot when no crystal is in sight.
#include "engine/Core/Event.h"
#include "game/Participants/Bots/BotState.h"

namespace Participants::Bots {

class WalkingState final : public BotState {
 public:
  // The wander point was reached; raised only while the state is current, and never during a
  // turn begun with the movement inactive.
  Engine::Event<> PointReached;

  void Enter() override;
  void Exit() override;
  std::string_view Name() const override { return "Participants::Bots::WalkingState"; }

  // Authoring: wander distance scale, metres (each of x and z lies in [radius/2, radius)).
  // The code default 0 does not play; the bot template sets it. [Limits: >= 0]
  void SetRadius(float radius) { _radius = radius; }
  float Radius() const { return _radius; }

 private:
  void OnReached() { PointReached.Raise(); }

  float _radius = 0.0f;
};

}  // namespace Participants::Bots
