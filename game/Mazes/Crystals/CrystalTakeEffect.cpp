#include "game/Mazes/Crystals/CrystalTakeEffect.h"

#include "engine/Core/Transform.h"
#include "engine/Render/ParticleSystem.h"

namespace Mazes::Crystals {

void CrystalTakeEffect::Awake() {
  if (_effect == nullptr) _effect = GetComponent<Engine::ParticleSystem>();
}

void CrystalTakeEffect::Play(Engine::Vec3 position) {
  GetTransform().SetPosition(position);
  if (_effect != nullptr) _effect->Play();
}

void CrystalTakeEffect::OnEffectStopped() {
  // Every particle system on this object reports here; only the end of the burst itself, while
  // the effect is out of its pool, means it is done.
  if (IsIdle() || _effect == nullptr || _effect->IsAlive()) return;
  OnUsed();
}

}  // namespace Mazes::Crystals
