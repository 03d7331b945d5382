/*
 * Turns the pointer states it is fed into press and release edges by comparing each new button
 * state with the held one.
 */
#include "engine/Input/Input.h"

#include <cmath>

#include "engine/Core/Scene.h"

namespace Engine {

namespace {
bool Finite(Vec2 p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}
}  // namespace

void Input::SetPointer(bool held, Vec2 position) {
  // Goes first, so a press with a non-finite position records the last good one.
  SetPointerPosition(position);
  if (held && !_held) {
    _down = true;
    _pressPosition = _position;
  } else if (!held && _held) {
    _up = true;
  }
  _held = held;
}

void Input::SetPointerPosition(Vec2 position) {
  if (Finite(position)) _position = position;
}

void Input::ResetPointer() {
  if (_held) _up = true;
  _held = false;
}

void Input::OnFramePhase(FramePhase phase) {
  if (phase != FramePhase::FrameEnd) return;
  _down = false;
  _up = false;
}

}  // namespace Engine
