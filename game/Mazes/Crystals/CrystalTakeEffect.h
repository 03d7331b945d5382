#pragma once
// The burst of particles where a crystal was taken. It returns itself to its pool once its
// particle effect has stopped, so the effect must not loop.
#include "engine/Math/Vec.h"
#include "game/Pooling/PoolObject.h"

namespace Engine {
class ParticleSystem;
}

namespace Mazes::Crystals {

class CrystalTakeEffect final : public Pooling::PoolObject {
 public:
  void Play(Engine::Vec3 position);

  // Authoring: the burst. It must sit on this object, whose components its stopped
  // notification reaches; looked up there on creation when not set.
  void SetEffect(Engine::ParticleSystem* effect) { _effect = effect; }

  void Awake() override;
  void OnEffectStopped() override;

 private:
  Engine::ParticleSystem* _effect = nullptr;
};

}  // namespace Mazes::Crystals
