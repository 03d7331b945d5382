#pragma once
// The burst a participant leaves where it is caught. Only the main effect is played; the trail
// and blood bursts are authored as its children so they play with it.
namespace Engine {
class ParticleSystem;
}
namespace General {
class StickmanColors;
}

namespace Participants {

class DieEffect {
 public:
  // Start colours from the team's set; missing effects are skipped.
  void SetColors(const General::StickmanColors& colors);
  void Play();

  // Authoring.
  void SetEffects(Engine::ParticleSystem* main, Engine::ParticleSystem* trail,
                  Engine::ParticleSystem* blood) {
    _main = main;
    _trail = trail;
    _blood = blood;
  }
  Engine::ParticleSystem* Main() const { return _main; }

 private:
  Engine::ParticleSystem* _main = nullptr;
  Engine::ParticleSystem* _trail = nullptr;
  Engine::ParticleSystem* _blood = nullptr;
};

}  // namespace Participants
