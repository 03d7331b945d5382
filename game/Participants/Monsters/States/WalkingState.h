#pragma once
// Wandering: the monster walks from one random nearby point to the next for as long as the state
// lasts. (The bots have a walking state of their own; it is unrelated.)
#include "game/Participants/Monsters/States/MonsterState.h"

namespace Participants::Monsters::States {

class WalkingState final : public MonsterState {
 public:
  // Picks the first point, then a new one on every arrival.
  void Enter() override;
  void Exit() override;
  std::string_view Name() const override { return "Participants::Monsters::States::WalkingState"; }

  // How far from its present position the monster picks its next point, metres. [Limits: >= 0]
  float Radius() const { return _radius; }
  void SetRadius(float metres) { _radius = metres; }

 private:
  void MoveToRandomPosition();
  void OnReached();

  float _radius = 0.0f;
};

}  // namespace Participants::Monsters::States
