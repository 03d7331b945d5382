#pragma once
// A maze template's map for designers: drawn from above, to scale (a fixed number of pixels per
// metre, the scale bar says how many), with walls, floor, monster-area edges, crystal points,
// respawn points, each team's portal and pay point in the team's portal colour, the monster
// points, and a legend.
//
//   shard-sprint --draw-maze NAME --out FILE.png [--content DIR]
#include <filesystem>
#include <string>

namespace App {

class MazeDrawing {
 public:
  static bool Wanted(int argc, char** argv);
  static const char* Usage();
  // Returns the process exit code; errors (unknown maze, broken content, unwritable file) are
  // printed with what is wrong.
  static int Run(int argc, char** argv);
};

}  // namespace App
