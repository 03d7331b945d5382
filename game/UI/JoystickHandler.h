#pragma once
// The floating joystick under the finger while the player drags: the ring appears where the
// finger went down, the knob follows the finger inside it. It only shows the drag; steering reads
// the same input events itself.
//
// Lives on the screen-space overlay canvas. Handlers run inside the input manager's Update, in
// its order: Touched, DragStopped or DragStarted + Dragging, Released.
#include "engine/Core/Component.h"
#include "engine/Core/GameObject.h"
#include "engine/Math/Vec.h"

namespace Engine {
class GameObject;
class Image;
}  // namespace Engine
namespace Participants::Player {
class InputManager;
}

namespace UI {

class JoystickHandler final : public Engine::Component {
 public:
  // Ring diameter over the knob's largest travel.
  static constexpr float kSizeDivider = 2.75f;

  // Each component in -1..1, length at most 1; zero after a release.
  Engine::Vec2 InputVector() const { return _inputVector; }
  Engine::Vec2 Size() const { return _size; }

  // Authoring.
  void SetJoystick(Engine::GameObject* joystick) { _joystick = joystick; }
  void SetJoystickOuter(Engine::Image* ring) { _joystickOuter = ring; }
  void SetJoystickInner(Engine::Image* knob) { _joystickInner = knob; }

  // Fetches the input manager, which must already exist.
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void OnTouched(Engine::Vec2 position);
  void OnDragStarted();
  void OnDragging(Engine::Vec2 pointerPosition);
  void OnDragStopped();
  void OnReleased();

  Engine::GameObject* _joystick = nullptr;
  Engine::Image* _joystickOuter = nullptr;
  Engine::Image* _joystickInner = nullptr;
  Engine::Vec2 _size{0.0f};
  Engine::Vec2 _inputVector{0.0f};
  // The scene unloads objects one by one; the input manager may be gone before this one.
  Engine::WeakRef<Participants::Player::InputManager> _input;
  bool _subscribed = false;
};

}  // namespace UI
