/*
 * Sinks the button on press, raises it on release, swaps its sprite to match, and answers a click
 * with a sound and the clicked event. _isPressed pairs each sink with one rise, so repeated downs
 * or stray ups do not shift the button.
 */
#include "game/UI/CustomButton.h"

#include <cmath>

#include "engine/UI/Image.h"
#include "engine/UI/RectTransform.h"
#include "game/General/SoundCues.h"

namespace UI {

void CustomButton::SetPressingDepth(float depth) {
  // An infinite or NaN offset would ruin the local position, and the opposite move could not
  // restore it.
  _pressingDepth = std::isfinite(depth) ? depth : 0.0f;
}

void CustomButton::FindParts() {
  // Once _rect is found the lookup is not repeated, so _defaultSprite is not overwritten with the
  // clicked sprite during a press.
  if (_rect) return;
  _buttonImage = GetComponent<Engine::Image>();
  if (_buttonImage) _defaultSprite = _buttonImage->GetSprite();
  _rect = GetComponent<Engine::RectTransform>();
}

void CustomButton::Start() {
  FindParts();
}

void CustomButton::SetInteractive(bool isInteractive) {
  FindParts();
  if (_buttonImage) _buttonImage->SetRaycastTarget(isInteractive);
}

// Along the button's own up axis, so a tilted button sinks into its own face.
void CustomButton::Sink(float depth) {
  Engine::Transform& t = GetTransform();
  t.SetLocalPosition(t.LocalPosition() + t.LocalRotation() * Engine::Vec3(0.0f, -depth, 0.0f));
}

void CustomButton::OnPointerDown(const Engine::PointerEventData&) {
  // A press or SetInteractive may come before Start, so each looks the parts up itself.
  FindParts();
  if (_isPressed) return;
  _isPressed = true;
  Sink(_pressingDepth);
  if (_clickedSprite && _buttonImage) _buttonImage->SetSprite(*_clickedSprite);
}

void CustomButton::OnPointerUp(const Engine::PointerEventData&) {
  if (!_isPressed) return;
  _isPressed = false;
  Sink(-_pressingDepth);
  if (_clickedSprite && _buttonImage) _buttonImage->SetSprite(_defaultSprite);
}

void CustomButton::OnDisable() {
  // Does nothing unless the button is held, so disabling a resting button leaves its position
  // alone.
  OnPointerUp(Engine::PointerEventData{});
}

void CustomButton::OnPointerClick(const Engine::PointerEventData&) {
  General::SoundCues::Play(GetScene(), General::SoundCue::Button);
  _clicked.Raise();
}

}  // namespace UI
