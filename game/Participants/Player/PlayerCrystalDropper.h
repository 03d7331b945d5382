#pragma once
// The player's dropper: on death it throws the authored share of the carried crystals.
// OnEnable runs the base dropper's enabling step, then subscribes to the player's Died; OnDisable
// removes that and runs the base's disabling step.
#include "game/Participants/CrystalDropper.h"

namespace Participants {
class Participant;
}

namespace Participants::Player {

class Player;

class PlayerCrystalDropper final : public CrystalDropper {
 public:
  // Authoring. [Limits: 0..1] Share dropped on death. Default 1 (all of them).
  void SetDiePercent(float share) { _diePercent = share; }
  float DiePercent() const { return _diePercent; }
  void SetPlayer(Player* player) { _player = player; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnPlayerDied(Participant& participant);

  float _diePercent = 1.0f;
  Player* _player = nullptr;
};

}  // namespace Participants::Player
