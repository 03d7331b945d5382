#include "game/Mazes/Portals/PortalAppearance.h"

#include "engine/Render/ParticleSystem.h"
#include "engine/Render/Renderer.h"
#include "game/General/ColorManager.h"

namespace Mazes::Portals {

void PortalAppearance::Init(const Engine::Scene& scene, General::Team team) {
  const General::ColorManager* manager = General::ColorManager::Of(scene);
  if (!manager) return;
  const General::PortalColors& colors = manager->GetPortalColors(team);
  // Shared on purpose: every portal of a team shows the one team material, and nothing tints a
  // single portal's copy.
  if (colors.Portal()) {
    for (Engine::Renderer* part : _colorParts)
      if (part) part->SetSharedMaterial(colors.Portal());
  }
  if (_magicZone) _magicZone->SetColorOverLifetime(colors.PortalOpenZone());
  if (_dust) _dust->SetStartColor(colors.Dust());
  if (_glow) _glow->SetStartColor(colors.Glow());
}

Engine::ParticleSystem* PortalAppearance::GetActiveEffect(General::Team team) const {
  const int index = General::TeamIndex(team);
  if (index < 0 || index >= General::kTeamCount) return nullptr;
  return _activeEffects[size_t(index)];
}

}  // namespace Mazes::Portals
