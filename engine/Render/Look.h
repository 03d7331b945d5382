#pragma once
// How the backend draws the renderers on this object where their material alone does not say:
// the finish of its meshes, which articulated model its SkinnedModelRenderer builds and which
// motion each animator state plays, and the shape of a sprite or particle when no picture of its
// name ships. The content adds it while it builds the object, so every copy a template makes
// (pooled ones included) carries it, and the game may swap materials without losing it. Nothing
// is read from an object's, material's or mesh's name.
//
// An object without one draws plainly: matte meshes, an idle stick figure, soft discs (sparkles
// for additive particles).
//
// Plain data: no callbacks. The backend reads it on the main thread when it draws a frame.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Core/Component.h"

namespace Engine {

enum class SurfaceFinish : uint8_t {
  Matte,
  CappedWall,  // a darker top face and a band under it, so walls read from above
  Glossy,      // a strong highlight that glints as it turns (crystals)
};

enum class FigureModel : uint8_t { Stickman, Monster };

// The procedural motions the backend can pose a figure in.
enum class FigureMotion : uint8_t {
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
  Attack,  // played over the base motion on the animator's attack layer
};

// What a sprite or particle without a picture file is drawn as.
enum class SpriteShape : uint8_t {
  Auto,  // a sparkle for additive particles, a soft disc for everything else
  SoftDisc,
  Footprint,
  Sparkle,
};

class Look : public Component {
 public:
  SurfaceFinish Finish() const { return _finish; }
  void SetFinish(SurfaceFinish finish) { _finish = finish; }

  FigureModel Figure() const { return _figure; }
  void SetFigure(FigureModel model) { _figure = model; }

  // The motion the figure plays while its animator (on this object or an ancestor) is in the
  // state named `stateName`, on any layer; the name must match exactly. Mapping a state again
  // replaces its motion. States not mapped play Idle.
  void SetMotion(std::string_view stateName, FigureMotion motion) {
    for (auto& [name, m] : _motions)
      if (name == stateName) {
        m = motion;
        return;
      }
    _motions.emplace_back(std::string(stateName), motion);
  }
  FigureMotion MotionFor(std::string_view stateName) const {
    for (const auto& [name, motion] : _motions)
      if (name == stateName) return motion;
    return FigureMotion::Idle;
  }

  SpriteShape Shape() const { return _shape; }
  void SetShape(SpriteShape shape) { _shape = shape; }

 private:
  SurfaceFinish _finish = SurfaceFinish::Matte;
  FigureModel _figure = FigureModel::Stickman;
  SpriteShape _shape = SpriteShape::Auto;
  std::vector<std::pair<std::string, FigureMotion>> _motions;
};

}  // namespace Engine
