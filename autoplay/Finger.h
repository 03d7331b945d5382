#pragma once
// The autopilot's finger on the screen: the one way it acts on the game, through the same
// pointer a person's touch or mouse gives (Engine::Input). Steering is the player's joystick
// gesture: press at the screen's centre, then hold the finger kDragRadius pixels from the press
// point in the direction to run; lifting it stops the player.
//
// At most one call per frame, on the main thread, before Scene::Frame: each sets the pointer for
// the coming frame (releasing a finger that is up sets nothing).
#include "engine/Math/Vec.h"

namespace Engine {
class Scene;
}

namespace Autoplay {

class Finger {
 public:
  // How far from the press point the finger is held while steering. [Units: screen pixels]
  static constexpr float kDragRadius = 120.0f;

  explicit Finger(Engine::Scene& scene) : _scene(&scene) {}

  // A new load: a press of the old one is not carried on; the next drag presses afresh.
  void Forget() { _pressed = false; }
  // Touches (true) or leaves (false) the screen's centre without steering: taps on the start
  // screen. The press, if any, is not taken as the start of a drag.
  void Touch(bool down);
  // Steers towards `direction` (screen x right, y up; [Limits: unit length]). A finger that was
  // up presses at the centre first and drags from the next call on, as a person's would. A
  // longer direction is cut to unit length; a non-finite one holds the finger at the press point.
  void Drag(Engine::Vec2 direction);
  // Lifts the finger where it was pressed; nothing happens when it is up.
  void Release();

  bool Pressed() const { return _pressed; }
  // Where the current press began. [Units: screen pixels]
  Engine::Vec2 PressPoint() const { return _pressPoint; }

 private:
  Engine::Vec2 Centre() const;

  Engine::Scene* _scene;
  bool _pressed = false;
  Engine::Vec2 _pressPoint{0.0f};
};

}  // namespace Autoplay
