#pragma once
// Random mazes for the exactness and batch tests: wall boxes on a 4 m lattice (half of them
// quarter-turned), some boxes at any angle, spheres, capsules, a few triggers, several layers.
#include <random>

#include "PhysicsFixture.h"

namespace PhysicsTest {

struct MazeOptions {
  int Cells = 10;           // per side, 4 m each
  float WallChance = 0.5f;  // per lattice edge
  int Slanted = 20;
  int Spheres = 15;
  int Capsules = 10;
};

inline void BuildRandomMaze(PhysicsScene& s, uint32_t seed, const MazeOptions& o = {}) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto range = [&](float a, float b) { return a + (b - a) * unit(rng); };
  int n = 0;
  const float size = 4.0f * float(o.Cells);
  for (int i = 0; i <= o.Cells; ++i)
    for (int j = 0; j < o.Cells; ++j) {
      const int layer = int(rng() % 3);
      if (unit(rng) < o.WallChance)
        s.Box(Name("w", n++), {4.0f * float(j) + 2.0f, 1.25f, 4.0f * float(i)}, {4.3f, 2.5f, 0.3f},
              0.0f, layer);
      if (unit(rng) < o.WallChance)
        s.Box(Name("w", n++), {4.0f * float(i), 1.25f, 4.0f * float(j) + 2.0f}, {4.3f, 2.5f, 0.3f},
              90.0f, layer);
    }
  for (int k = 0; k < o.Slanted; ++k) {
    auto& b = s.Box(Name("slant", k), {range(0, size), range(0.5f, 2.0f), range(0, size)},
                    {range(0.2f, 3.0f), range(0.5f, 3.0f), range(0.2f, 3.0f)}, range(0, 360),
                    int(rng() % 3));
    if (k % 4 == 0)  // a tilted one too
      b.GetTransform().SetRotation(
          glm::angleAxis(range(0.1f, 1.5f), glm::normalize(Vec3(range(-1, 1), range(-1, 1), 1))));
  }
  for (int k = 0; k < o.Spheres; ++k)
    s.Sphere(Name("ball", k), {range(0, size), range(0, 2.5f), range(0, size)}, range(0.1f, 1.5f),
             k % 5 == 0, int(rng() % 3));
  for (int k = 0; k < o.Capsules; ++k)
    s.Capsule(Name("pill", k), {range(0, size), range(0.5f, 2.0f), range(0, size)},
              range(0.2f, 0.8f), range(0.5f, 3.0f), k % 4 == 0, int(rng() % 3));
  s.World.SyncTransforms();  // the tilts above were set after the colliders went in
}

}  // namespace PhysicsTest
