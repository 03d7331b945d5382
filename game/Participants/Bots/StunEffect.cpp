/*
 * Plays a particle effect when the bot is stunned and shrinks it away as the stun nears its end,
 * driven by the bot's events between OnEnable and OnDisable. Start records the object's scale, and
 * each stun restores it, since a finished shrink leaves the scale at zero.
 */
#include "game/Participants/Bots/StunEffect.h"

#include "engine/Core/Transform.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Tween/Tween.h"
#include "game/Participants/Bots/Bot.h"

namespace Participants::Bots {

void StunEffect::OnEnable() {
  if (!_bot) return;
  _bot->Stunned.Subscribe(this, &StunEffect::OnStunned);
  _bot->StunPreFinished.Subscribe(this, &StunEffect::OnStunPreFinished);
  _bot->Died.Subscribe(this, &StunEffect::OnDied);
}

void StunEffect::OnDisable() {
  if (!_bot) return;
  _bot->Stunned.Unsubscribe(this, &StunEffect::OnStunned);
  _bot->StunPreFinished.Unsubscribe(this, &StunEffect::OnStunPreFinished);
  _bot->Died.Unsubscribe(this, &StunEffect::OnDied);
}

void StunEffect::Start() {
  _size = GetTransform().LocalScale();
}

void StunEffect::OnStunned() {
  // A shrink still running from the last stun would otherwise pull the new one down.
  _shrinking.Kill();
  GetTransform().SetLocalScale(_size);
  if (_effect) _effect->Play();
}

void StunEffect::OnStunPreFinished() {
  // The handle is overwritten next, so a shrink still running has to be killed while it can be
  // reached.
  _shrinking.Kill();
  _shrinking = Engine::Tween::Scale(GetTransform(), Engine::Vec3{0.0f}, kShrinkDuration);
  if (_effect) _effect->Stop();
}

}  // namespace Participants::Bots
