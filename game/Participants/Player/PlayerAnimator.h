#pragma once
// The player's model animation: running while the steering says Moving, idle on Staying, off
// while dead, a celebration at the finish. OnEnable subscribes, OnDisable removes the same.
#include "game/Participants/ParticipantAnimator.h"

namespace Participants {
class MovementController;
}

namespace Participants::Player {

class Player;

class PlayerAnimator final : public ParticipantAnimator {
 public:
  // Authoring.
  void SetMovementController(MovementController* movement) { _movementController = movement; }
  void SetPlayer(Player* player) { _player = player; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  MovementController* _movementController = nullptr;
  Player* _player = nullptr;
};

}  // namespace Participants::Player
