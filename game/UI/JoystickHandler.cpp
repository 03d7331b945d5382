/*
 * Turns the input manager's touch events into the ring's place, the knob's offset and a direction
 * vector. Awake looks the manager up, and OnEnable and OnDisable add and drop the five handlers as
 * one set. A touch moves the ring, the start of a drag shows the joystick, and each drag event
 * works out the vector afresh from the ring's rectangle, so no error builds up between events.
 */
#include "game/UI/JoystickHandler.h"

#include <cmath>

#include "engine/Core/GameObject.h"
#include "engine/UI/Image.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/RectTransformUtility.h"
#include "game/Participants/Player/InputManager.h"

namespace UI {

void JoystickHandler::Awake() {
  _input.Reset(Participants::Player::InputManager::Of(GetScene()));
}

void JoystickHandler::OnEnable() {
  Participants::Player::InputManager* input = _input.Get();
  // The flag keeps a second enable from subscribing twice, which would run each handler twice per
  // event.
  if (!input || _subscribed) return;
  _subscribed = true;
  input->Touched.Subscribe(this, &JoystickHandler::OnTouched);
  input->DragStarted.Subscribe(this, &JoystickHandler::OnDragStarted);
  input->Dragging.Subscribe(this, &JoystickHandler::OnDragging);
  input->DragStopped.Subscribe(this, &JoystickHandler::OnDragStopped);
  input->Released.Subscribe(this, &JoystickHandler::OnReleased);
}

void JoystickHandler::OnDisable() {
  Participants::Player::InputManager* input = _input.Get();
  if (!_subscribed) return;
  // Cleared even when the manager is already gone, since its events went with it.
  _subscribed = false;
  if (!input) return;
  input->Touched.Unsubscribe(this, &JoystickHandler::OnTouched);
  input->DragStarted.Unsubscribe(this, &JoystickHandler::OnDragStarted);
  input->Dragging.Unsubscribe(this, &JoystickHandler::OnDragging);
  input->DragStopped.Unsubscribe(this, &JoystickHandler::OnDragStopped);
  input->Released.Unsubscribe(this, &JoystickHandler::OnReleased);
}

void JoystickHandler::Start() {
  if (_joystick) _joystick->SetActive(false);
  if (_joystickOuter) {
    const Engine::Vec2 ring = _joystickOuter->GetRectTransform().Size();
    // The knob's travel per axis: a ring 275 units wide gives 100.
    _size = ring / kSizeDivider;
  }
}

void JoystickHandler::OnTouched(Engine::Vec2 position) {
  if (_joystickOuter) _joystickOuter->GetTransform().SetPosition({position.x, position.y, 0.0f});
}

void JoystickHandler::OnDragStarted() {
  if (_joystick) _joystick->SetActive(true);
}

void JoystickHandler::OnDragging(Engine::Vec2 pointerPosition) {
  if (!_joystickOuter || !_joystickInner) return;
  const Engine::RectTransform& ring = _joystickOuter->GetRectTransform();
  Engine::Vec2 local;
  if (!Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(ring, pointerPosition,
                                                                        local))
    return;
  const float width = ring.Size().x;
  // A ring collapsed to nothing gives no direction rather than an infinite one.
  if (!(width > 0.0f)) return;
  // Dividing by half the width makes 1 the ring's radius: at width 200, a local x of 50 gives 0.5.
  Engine::Vec2 v = local / width * 2.0f;
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  // Only longer vectors are shortened, so (1.5, 0) becomes (1, 0) while a short drag keeps its
  // strength.
  if (length > 1.0f) v /= length;
  _inputVector = v;
  _joystickInner->GetRectTransform().SetAnchoredPosition({v.x * _size.x, v.y * _size.y});
}

void JoystickHandler::OnDragStopped() {
  // Only hides the joystick; the vector and the knob keep their last values until OnReleased.
  if (_joystick) _joystick->SetActive(false);
}

void JoystickHandler::OnReleased() {
  _inputVector = Engine::Vec2(0.0f);
  if (_joystickInner) _joystickInner->GetRectTransform().SetAnchoredPosition({0.0f, 0.0f});
  if (_joystick) _joystick->SetActive(false);
}

}  // namespace UI
