/*
 * Tints the particle systems of a spawn burst in a team's colours and starts it through the main
 * one; systems left null are skipped.
 */
#include "game/Participants/SpawnEffect.h"

#include "engine/Render/ParticleSystem.h"
#include "game/General/StickmanColors.h"

namespace Participants {

void SpawnEffect::SetColors(const General::StickmanColors& colors) {
  if (_main) _main->SetColorOverLifetime(colors.SpawnEffectMain());
  if (_vertical) _vertical->SetColorOverLifetime(colors.SpawnEffectVertical());
  if (_nova) _nova->SetColorOverLifetime(colors.SpawnEffectNova());
  if (_spikes) _spikes->SetColorOverLifetime(colors.SpawnEffectSpikes());
  if (_glow) _glow->SetStartColor(colors.SpawnEffectGlow());
}

void SpawnEffect::Play() {
  // The other systems get no Play call of their own here.
  if (_main) _main->Play();
}

}  // namespace Participants
