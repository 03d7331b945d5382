/*
 * Draws one kit and applies its sky and shadow colour to the scene's render settings and its
 * material to every listed building; without kits the scene keeps its authored look.
 */
#include "game/General/EnvironmentColorSetter.h"

#include "engine/Core/Scene.h"
#include "engine/Render/RenderSettings.h"
#include "engine/Render/Renderer.h"

namespace General {

void EnvironmentColorSetter::Init() {
  if (_kits.empty()) return;
  Engine::SystemRandom random = GetScene().NewSystemRandom();
  _kitIndex = random.Next(0, int(_kits.size()));
  const EnvironmentColorKit& kit = _kits[size_t(_kitIndex)];
  auto& settings = GetScene().System<Engine::RenderSettings>();
  settings.SetSkyMaterial(kit.Skybox());
  settings.SetShadowColor(kit.Shadows());
  for (Engine::Renderer* building : _buildings) building->SetSharedMaterial(kit.Buildings());
}

}  // namespace General
