/*
 * Ties the bot's stun and death to the inherited dropping; without a bot only the base's steps
 * run.
 */
#include "game/Participants/Bots/BotCrystalDropper.h"

#include "game/Participants/Bots/Bot.h"

namespace Participants::Bots {

void BotCrystalDropper::OnEnable() {
  CrystalDropper::OnEnable();
  if (!_bot) return;
  _bot->Stunned.Subscribe(this, &BotCrystalDropper::OnStunned);
  _bot->Died.Subscribe(this, &BotCrystalDropper::OnDied);
}

void BotCrystalDropper::OnDisable() {
  if (_bot) {
    _bot->Stunned.Unsubscribe(this, &BotCrystalDropper::OnStunned);
    _bot->Died.Unsubscribe(this, &BotCrystalDropper::OnDied);
  }
  // Reverse of OnEnable: own subscriptions go first, the base's step last.
  CrystalDropper::OnDisable();
}

}  // namespace Participants::Bots
