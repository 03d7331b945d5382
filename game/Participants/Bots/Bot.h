#pragma once
#include "game/General/LevelData.h"
#include "game/Participants/Participant.h"

namespace Participants::Bots {

// A computer-driven rival. Its brain and states arrive with the bots; the level's speed and
// crystal sight are kept from Init for them.
class Bot final : public Participant {
 public:
  void Init(General::Team team, const General::StickmanColors& colors, int agentPriority,
            const General::LevelData& data);

  float Speed() const { return _speed; }
  float CrystalDetectRadius() const { return _crystalDetectRadius; }

 private:
  float _speed = 0.0f;
  float _crystalDetectRadius = 0.0f;
};

}  // namespace Participants::Bots
