#pragma once
// The bot's model animation: running while its mover says Moving, idle on Staying and on
// arrival, the "IsStunned" pose from Stunned to StunFinished, off while dead, a celebration at
// the finish. OnEnable subscribes, OnDisable removes the same.
#include "game/Participants/ParticipantAnimator.h"

namespace Participants::Bots {

class Bot;
class BotMovement;

class BotAnimator final : public ParticipantAnimator {
 public:
  // Id of the bool "IsStunned".
  static int IsStunnedHash();

  // Authoring.
  void SetMovement(BotMovement* movement) { _movement = movement; }
  void SetBot(Bot* bot) { _bot = bot; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnStunned();
  void OnStunFinished();

  BotMovement* _movement = nullptr;
  Bot* _bot = nullptr;
};

}  // namespace Participants::Bots
