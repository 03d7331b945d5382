#pragma once
#include "engine/Math/Rgba.h"
#include "engine/Render/Material.h"

namespace General {

// One look for a level: sky, the colour of shadows, and the scenery buildings' material.
class EnvironmentColorKit {
 public:
  EnvironmentColorKit() = default;
  EnvironmentColorKit(Engine::MaterialPtr skybox, Engine::Rgba shadows,
                      Engine::MaterialPtr buildings)
      : _skybox(std::move(skybox)), _shadows(shadows), _buildings(std::move(buildings)) {}

  const Engine::MaterialPtr& Skybox() const { return _skybox; }
  Engine::Rgba Shadows() const { return _shadows; }
  const Engine::MaterialPtr& Buildings() const { return _buildings; }

 private:
  Engine::MaterialPtr _skybox;
  Engine::Rgba _shadows;
  Engine::MaterialPtr _buildings;
};

}  // namespace General
