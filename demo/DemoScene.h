#pragma once
// A small finished-looking scene built from engine components only, for looking at the renderer
// without the game: a maze floor with pastel walls, stick figures in team colours (running,
// celebrating, stunned), crystals, portals, a monster with its translucent view cone, footprints,
// sparkles, a trail and a HUD. The stress variant is the frame budget case of the draw-call
// figures: 4 figures, 6 monsters, 100 crystals, 200 walls.
#include "engine/Math/Rgba.h"

namespace Engine {
class Scene;
}

namespace Demo {

struct DemoOptions {
  int Monsters = 1;
  int Crystals = 24;
  int Walls = 0;  // 0: the hand-laid demo maze; otherwise this many walls in a grid of mazes
  bool Interface = true;
};

class DemoScene {
 public:
  // Sets the scene's builder and loads it.
  static void Build(Engine::Scene& scene, const DemoOptions& options = {});
  static DemoOptions Stress();

  // Team colours of the four participants (player first) and the floor, as authored here.
  static Engine::Rgba TeamColor(int team);
  static Engine::Rgba FloorColor();
};

}  // namespace Demo
