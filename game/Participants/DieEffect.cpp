/*
 * Gives each particle system that is set its own start colour and starts the burst through the
 * main one; without a main system Play does nothing.
 */
#include "game/Participants/DieEffect.h"

#include "engine/Render/ParticleSystem.h"
#include "game/General/StickmanColors.h"

namespace Participants {

void DieEffect::SetColors(const General::StickmanColors& colors) {
  if (_main) _main->SetStartColor(colors.DieEffectMain());
  if (_trail) _trail->SetStartColor(colors.DieEffectTrail());
  if (_blood) _blood->SetStartColor(colors.DieEffectBlood());
}

void DieEffect::Play() {
  if (_main) _main->Play();
}

}  // namespace Participants
