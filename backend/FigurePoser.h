#pragma once
// Poses the articulated models procedurally from an animator's state: the stick figure (idle,
// run, four finish celebrations, stunned) and the monster (fall, landing, walk, attack, idle).
// A model is a handful of built-in shapes (capsule limbs, sphere head, crystal horns) placed
// relative to the object's root at its feet, facing +z.
#include <string_view>

#include "backend/DrawList.h"

namespace Backend {

enum class FigureKind { Stickman, Monster };

enum class FigureAction {
  Idle,
  Run,
  Finish1,  // jumping with both arms up
  Finish2,  // waving one arm
  Finish3,  // a spin with arms out
  Finish4,  // fist pumps
  Stunned,
  Fall,
  Land,
  Walk,
  Attack,
};

struct FigurePose {
  FigureAction action = FigureAction::Idle;
  // The state's normalised time, laps included (2.25 is a quarter into the third lap).
  float time = 0.0f;
  // 0..1 weight of an attack played over the base action (the monster's attack layer).
  float attack = 0.0f;
  float attackTime = 0.0f;
};

class FigurePoser {
 public:
  // Maps an animator state name to an action: names are matched loosely ("Run", "Running",
  // "Finish 3", "Stun", "Walking", "Landing", "Rage", ...), anything unknown is Idle.
  static FigureAction ActionFromState(std::string_view stateName, FigureKind kind);
  // "Monster" (any case, anywhere in the name) is a monster; everything else a stick figure.
  static FigureKind KindFromName(std::string_view modelKind);

  // Appends the posed model's parts to `out` and returns how many. `root` is the object's world
  // matrix; `body` its material colour. Non-finite times are taken as 0.
  static int Pose(FigureKind kind, const FigurePose& pose, const Engine::Mat4& root,
                  Engine::Rgba body, DrawList& out);

  // Height of the model's top above its root at scale 1, for shadows and labels.
  static float Height(FigureKind kind);
};

}  // namespace Backend
