#pragma once
// The primary pointer of a scene (mouse button 0 or the first finger), as the game reads it.
//
// Who writes it: the backend (from window events) or a script (tests, autopilot), always through
// SetPointer, before Scene::Frame. Who reads it: game components in Update and the interface
// dispatch in FrameBegin.
//
// Edges: a press seen by SetPointer makes PointerDown() true, a release makes PointerUp() true;
// both stay true for the rest of that frame and are cleared in FrameEnd, so every reader sees
// each edge in exactly one frame. Several SetPointer calls before one frame accumulate edges, so
// a press and release that both land between two frames still report a down and an up (held is
// then false). Without a SetPointer call the pointer keeps its last state.
//
// Positions are in screen pixels with the origin at the lower-left corner, x right, y up.
#include "engine/Core/SceneSystem.h"
#include "engine/Math/Vec.h"

namespace Engine {

class Input : public SceneSystem {
 public:
  explicit Input(Scene& scene) : SceneSystem(scene) {}

  // The pointer state for the coming frame. A non-finite position keeps the last position.
  void SetPointer(bool held, Vec2 position);
  // Moves the pointer without changing the button.
  void SetPointerPosition(Vec2 position);

  // True in the frame the button went down.
  bool PointerDown() const { return _down; }
  // True while the button is down (also in the frame of the press, not in the frame of the
  // release).
  bool PointerHeld() const { return _held; }
  // True in the frame the button went up.
  bool PointerUp() const { return _up; }
  Vec2 PointerPosition() const { return _position; }
  // Where the last press happened.
  Vec2 PressPosition() const { return _pressPosition; }

  // The window lost focus: a held button is let go as a lifted finger would be (PointerUp()
  // true for the coming frame, held false), so whatever follows the drag sees it end. A
  // button that is not held is left alone.
  void ResetPointer();

  void OnFramePhase(FramePhase phase) override;

 private:
  Vec2 _position{0.0f};
  Vec2 _pressPosition{0.0f};
  bool _held = false;
  bool _down = false;
  bool _up = false;
};

}  // namespace Engine
