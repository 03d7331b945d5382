#pragma once
// The flash a participant appears in, at the start and on every respawn. Only the main effect is
// played; the vertical, nova, spikes and glow bursts are authored as its children.
namespace Engine {
class ParticleSystem;
}
namespace General {
class StickmanColors;
}

namespace Participants {

class SpawnEffect {
 public:
  // Lifetime gradients and the glow's start colour from the team's set; missing effects are
  // skipped.
  void SetColors(const General::StickmanColors& colors);
  void Play();

  // Authoring.
  void SetEffects(Engine::ParticleSystem* main, Engine::ParticleSystem* vertical,
                  Engine::ParticleSystem* nova, Engine::ParticleSystem* spikes,
                  Engine::ParticleSystem* glow) {
    _main = main;
    _vertical = vertical;
    _nova = nova;
    _spikes = spikes;
    _glow = glow;
  }
  Engine::ParticleSystem* Main() const { return _main; }

 private:
  Engine::ParticleSystem* _main = nullptr;
  Engine::ParticleSystem* _vertical = nullptr;
  Engine::ParticleSystem* _nova = nullptr;
  Engine::ParticleSystem* _spikes = nullptr;
  Engine::ParticleSystem* _glow = nullptr;
};

}  // namespace Participants
