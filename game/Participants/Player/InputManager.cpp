/*
 * Polls the pointer each Update and compares its distance from the press point with a threshold.
 * The press point and the drag flag persist between frames, so DragStarted and DragStopped mark
 * crossings while Dragging repeats.
 */
#include "game/Participants/Player/InputManager.h"

#include <cmath>

#include "engine/Core/Scene.h"
#include "engine/Input/Input.h"

namespace Participants::Player {

void InputManager::Awake() {
  GetScene().System<Engine::SceneInstance<InputManager>>().Enter(*this);
}

void InputManager::OnDestroy() {
  GetScene().System<Engine::SceneInstance<InputManager>>().Leave(*this);
}

void InputManager::Update() {
  const Engine::Input& input = GetScene().System<Engine::Input>();
  if (input.PointerDown()) {
    _start = input.PointerPosition();
    Touched.Raise(_start);
  }
  // Runs after the press check, so the distance is measured from this frame's press.
  if (input.PointerHeld()) GetMouseButton();
  if (input.PointerUp()) Released.Raise();
}

void InputManager::GetMouseButton() {
  const Engine::Vec2 position = GetScene().System<Engine::Input>().PointerPosition();
  const Engine::Vec2 offset = position - _start;
  const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y);
  // With a threshold of 10, an offset of (6, 8) gives exactly 10 and counts as a drag.
  if (distance < _minOffset) {
    if (_isDragging) {
      _isDragging = false;
      DragStopped.Raise();
    }
    return;
  }
  if (!_isDragging) {
    _isDragging = true;
    DragStarted.Raise();
  }
  Dragging.Raise(position);
}

}  // namespace Participants::Player
