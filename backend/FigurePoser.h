#pragma once
// Poses the articulated models procedurally from a motion and its time (the object's Engine::Look
// says which motion its animator's state plays): the stick figure (idle, run, four finish
// celebrations, stunned) and the monster (fall, landing, walk, attack, idle).
// A model is a handful of built-in shapes (capsule limbs, sphere head, crystal horns) placed
// relative to the object's root at its feet, facing +z.
#include "backend/DrawList.h"
#include "engine/Render/Look.h"

namespace Backend {

struct FigurePose {
  Engine::FigureMotion Motion = Engine::FigureMotion::Idle;
  // The state's normalised time, laps included (2.25 is a quarter into the third lap).
  float Time = 0.0f;
  // 0..1 weight of an attack played over the base motion (the monster's attack layer).
  float Attack = 0.0f;
  float AttackTime = 0.0f;
};

class FigurePoser {
 public:
  // Appends the posed model's parts to `out` and returns how many. `root` is the object's world
  // matrix; `body` its material colour. Non-finite times are taken as 0.
  static int Pose(Engine::FigureModel model, const FigurePose& pose, const Engine::Mat4& root,
                  Engine::Rgba body, DrawList& out);

  // Height of the model's top above its root at scale 1, for shadows and labels.
  static float Height(Engine::FigureModel model);
};

}  // namespace Backend
