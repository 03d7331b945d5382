#pragma once
// The bot's dropper: a quarter of the carried crystals when the player stuns it, all of them when
// a monster kills it (the authored shares). OnEnable runs the base dropper's enabling step, then
// subscribes to the bot's Stunned and Died; OnDisable removes those and runs the base's
// disabling step.
#include "game/Participants/CrystalDropper.h"

namespace Participants {
class Participant;
}

namespace Participants::Bots {

class Bot;

class BotCrystalDropper final : public CrystalDropper {
 public:
  // Authoring. Shares of the carried crystals [Limits: 0..1]; defaults 0.25 and 1.
  void SetStunPercent(float share) { _stunPercent = share; }
  void SetDiePercent(float share) { _diePercent = share; }
  void SetBot(Bot* bot) { _bot = bot; }
  float StunPercent() const { return _stunPercent; }
  float DiePercent() const { return _diePercent; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnStunned() { OnDropping(_stunPercent); }
  void OnDied(Participant& /*participant*/) { OnDropping(_diePercent); }

  float _stunPercent = 0.25f;
  float _diePercent = 1.0f;
  Bot* _bot = nullptr;
};

}  // namespace Participants::Bots
