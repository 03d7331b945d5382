#pragma once
// The touch input: turns the primary pointer into five events. It is the only component of the
// game that reads the pointer; steering and the on-screen joystick listen to it.
//
// Every event is raised from Update (main thread), in this order within one frame:
//   Touched, then at most one of DragStopped or (DragStarted if newly dragging, then Dragging),
//   then Released.
// Handlers may change the world. While the component is disabled (the game is paused) nothing is
// raised, and presses or releases that happen meanwhile are never reported.
//
// Made at scene build (content's GameScene::Build) before the player and the interface, which
// fetch it through their scene (Of) on their creation and subscribe when they are enabled.
#include "engine/Core/Component.h"
#include "engine/Core/Event.h"
#include "engine/Core/Scene.h"
#include "engine/Math/Vec.h"

namespace Participants::Player {

class InputManager final : public Engine::Component {
 public:
  // The scene's input manager from its creation until it is destroyed (a second one replaces the
  // first); null before, after, or in a scene without one.
  static InputManager* Of(const Engine::Scene& scene) {
    return Engine::SceneInstance<InputManager>::Of(scene);
  }

  // The primary button went down this frame; the argument is the press position (pixels,
  // lower-left origin).
  Engine::Event<Engine::Vec2> Touched;
  // The held pointer reached the threshold distance from the press position.
  Engine::Event<> DragStarted;
  // Every held frame at or beyond the threshold, with the absolute pointer position in pixels
  // (also when the pointer has not moved).
  Engine::Event<Engine::Vec2> Dragging;
  // During a held frame the pointer came back nearer than the threshold while a drag was on.
  // Releasing does not end a drag, so the next press raises this right after Touched.
  Engine::Event<> DragStopped;
  // The primary button went up this frame.
  Engine::Event<> Released;

  // [Units: screen pixels; Limits: >= 0] Distance from the press position that counts as a drag.
  void SetMinOffset(float pixels) { _minOffset = pixels; }
  float MinOffset() const { return _minOffset; }
  bool IsDragging() const { return _isDragging; }
  Engine::Vec2 StartPosition() const { return _start; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void GetMouseButton();

  float _minOffset = 10.0f;
  bool _isDragging = false;
  Engine::Vec2 _start{0.0f, 0.0f};
};

}  // namespace Participants::Player
