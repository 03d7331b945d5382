#pragma once
#include <vector>

#include "engine/Core/Component.h"
#include "game/General/EnvironmentColorKit.h"

namespace Engine {
class Renderer;
}

namespace General {

// Dresses the scene in one of the kits, drawn from a clock-seeded generator so that replays of a
// level look different while its course stays the same.
class EnvironmentColorSetter final : public Engine::Component {
 public:
  void Init();
  // -1 before Init or without kits.
  int KitIndex() const { return _kitIndex; }

  // Authoring.
  void SetKits(std::vector<EnvironmentColorKit> kits) { _kits = std::move(kits); }
  void SetBuildings(std::vector<Engine::Renderer*> buildings) { _buildings = std::move(buildings); }

 private:
  std::vector<EnvironmentColorKit> _kits;
  std::vector<Engine::Renderer*> _buildings;
  int _kitIndex = -1;
};

}  // namespace General
