#pragma once
// What the designers' overlay shows of the game, laid into the scene's neutral DebugDraw list
// after every frame while it is enabled: the navigation mesh's outline, each monster's vision
// rays and state, each racer's state and crystal count, each portal's remaining cost. The front
// end adds the frame-time graph and draws it all.
//
// Install once per scene (it survives reloads and finds the new level's objects by itself).
// Main thread, in the frame's last phase, after the view fields have been drawn.
#include <cstdint>
#include <vector>

#include "engine/Core/SceneSystem.h"
#include "engine/Math/Vec.h"

namespace General {
class ParticipantsSpawner;
}
namespace Mazes {
class MazeCreator;
}

namespace Content {

class DebugOverlay : public Engine::SceneSystem {
 public:
  // At most this many rays per monster are drawn (a fan has over a thousand).
  static constexpr int kRaysPerMonster = 48;

  explicit DebugOverlay(Engine::Scene& scene) : SceneSystem(scene) {}

  // Creates the scene's overlay, switched on or off.
  static DebugOverlay& Install(Engine::Scene& scene, bool enabled);

  void OnFramePhase(Engine::FramePhase phase) override;
  void OnUnload() override;
  // Fills the draw list now (the frame phase does it; tests may call it).
  void Fill();

 private:
  void Find();
  void AddNavigation();
  void AddMonsters();
  void AddParticipants();
  void AddPortals();

  uint64_t _foundForLoad = UINT64_MAX;
  General::ParticipantsSpawner* _participants = nullptr;
  Mazes::MazeCreator* _mazes = nullptr;
  std::vector<Engine::Vec3> _edges;
};

}  // namespace Content
