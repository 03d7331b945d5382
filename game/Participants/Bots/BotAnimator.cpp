/*
 * Turns events of the mover and the bot into animator changes. OnEnable connects them and
 * OnDisable takes the same ones off, each skipping a mover or bot that is null. Only the two stun
 * handlers are defined here; the handlers for walking, death, respawn and finish are inherited
 * from ParticipantAnimator.
 */
#include "game/Participants/Bots/BotAnimator.h"

#include "engine/Animation/Animator.h"
#include "game/Participants/Bots/Bot.h"
#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

int BotAnimator::IsStunnedHash() {
  // The name is hashed on the first call only; later calls return the stored id.
  static const int hash = Engine::Animator::StringToHash("IsStunned");
  return hash;
}

void BotAnimator::OnEnable() {
  if (_movement) {
    // A pointer to an inherited method has the base class's type, so the base is named explicitly;
    // the stun handlers below are this class's own and need no such argument.
    _movement->Moving.Subscribe<ParticipantAnimator>(this, &BotAnimator::OnMoving);
    _movement->Staying.Subscribe<ParticipantAnimator>(this, &BotAnimator::OnStaying);
    // Arrival shares the handler of Staying, so both end in the same idle pose.
    _movement->Reached.Subscribe<ParticipantAnimator>(this, &BotAnimator::OnStaying);
  }
  if (_bot) {
    _bot->Stunned.Subscribe(this, &BotAnimator::OnStunned);
    _bot->StunFinished.Subscribe(this, &BotAnimator::OnStunFinished);
    _bot->Died.Subscribe<ParticipantAnimator>(this, &BotAnimator::OnDied);
    _bot->Respawned.Subscribe<ParticipantAnimator>(this, &BotAnimator::OnRespawned);
    _bot->Finished.Subscribe<ParticipantAnimator>(this, &BotAnimator::OnFinished);
  }
}

void BotAnimator::OnDisable() {
  if (_movement) {
    _movement->Moving.Unsubscribe<ParticipantAnimator>(this, &BotAnimator::OnMoving);
    _movement->Staying.Unsubscribe<ParticipantAnimator>(this, &BotAnimator::OnStaying);
    _movement->Reached.Unsubscribe<ParticipantAnimator>(this, &BotAnimator::OnStaying);
  }
  if (_bot) {
    _bot->Stunned.Unsubscribe(this, &BotAnimator::OnStunned);
    _bot->StunFinished.Unsubscribe(this, &BotAnimator::OnStunFinished);
    _bot->Died.Unsubscribe<ParticipantAnimator>(this, &BotAnimator::OnDied);
    _bot->Respawned.Unsubscribe<ParticipantAnimator>(this, &BotAnimator::OnRespawned);
    _bot->Finished.Unsubscribe<ParticipantAnimator>(this, &BotAnimator::OnFinished);
  }
}

void BotAnimator::OnStunned() {
  // The bool stays set until OnStunFinished clears it.
  if (_animator) _animator->SetBool(IsStunnedHash(), true);
}

void BotAnimator::OnStunFinished() {
  if (_animator) _animator->SetBool(IsStunnedHash(), false);
}

}  // namespace Participants::Bots
