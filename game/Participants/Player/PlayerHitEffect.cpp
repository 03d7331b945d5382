/*
 * Links the player's Hit event to one particle effect while enabled; without a player or an
 * effect, a bump shows nothing.
 */
#include "game/Participants/Player/PlayerHitEffect.h"

#include "engine/Render/ParticleSystem.h"
#include "game/Participants/Player/Player.h"

namespace Participants::Player {

void PlayerHitEffect::OnEnable() {
  if (_player) _player->Hit.Subscribe(this, &PlayerHitEffect::OnHit);
}

void PlayerHitEffect::OnDisable() {
  if (_player) _player->Hit.Unsubscribe(this, &PlayerHitEffect::OnHit);
}

void PlayerHitEffect::OnHit() {
  if (_effect) _effect->Play();
}

}  // namespace Participants::Player
