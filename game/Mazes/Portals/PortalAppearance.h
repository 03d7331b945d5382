#pragma once
// A portal's team look, held by the Portal and applied on its first frame: the frame parts take
// the team's portal material, the zone, dust and glow effects take the team's tints, and the
// team's own open effect is picked out of one authored per team.
//
// Missing pieces are skipped rather than fatal: a portal without a colour manager in the scene
// (small test scenes) or without a material for its team keeps its authored look.
#include <array>
#include <vector>

#include "game/General/Team.h"

namespace Engine {
class ParticleSystem;
class Renderer;
class Scene;
}  // namespace Engine

namespace Mazes::Portals {

class PortalAppearance {
 public:
  // Applies the team look from the scene's ColorManager.
  void Init(const Engine::Scene& scene, General::Team team);
  // The open effect of `team`; null when none is authored for it or the value is not a team.
  Engine::ParticleSystem* GetActiveEffect(General::Team team) const;

  // Authoring.
  void SetColorParts(std::vector<Engine::Renderer*> parts) { _colorParts = std::move(parts); }
  void SetMagicZone(Engine::ParticleSystem* effect) { _magicZone = effect; }
  void SetDust(Engine::ParticleSystem* effect) { _dust = effect; }
  void SetGlow(Engine::ParticleSystem* effect) { _glow = effect; }
  void SetActiveEffects(std::array<Engine::ParticleSystem*, General::kTeamCount> effects) {
    _activeEffects = effects;
  }

 private:
  std::vector<Engine::Renderer*> _colorParts;
  Engine::ParticleSystem* _magicZone = nullptr;
  Engine::ParticleSystem* _dust = nullptr;
  Engine::ParticleSystem* _glow = nullptr;
  std::array<Engine::ParticleSystem*, General::kTeamCount> _activeEffects{};
};

}  // namespace Mazes::Portals
