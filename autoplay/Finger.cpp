#include "autoplay/Finger.h"

#include <cmath>

#include "engine/Core/Scene.h"
#include "engine/Input/Input.h"
#include "engine/UI/Screen.h"

namespace Autoplay {

Engine::Vec2 Finger::Centre() const {
  const Engine::Screen& screen = _scene->System<Engine::Screen>();
  return {float(screen.Width()) * 0.5f, float(screen.Height()) * 0.5f};
}

void Finger::Touch(bool down) {
  _scene->System<Engine::Input>().SetPointer(down, Centre());
}

void Finger::Drag(Engine::Vec2 direction) {
  Engine::Input& input = _scene->System<Engine::Input>();
  if (!_pressed) {
    _pressPoint = Centre();
    input.SetPointer(true, _pressPoint);
    _pressed = true;
    return;
  }
  if (!std::isfinite(direction.x) || !std::isfinite(direction.y)) direction = Engine::Vec2{0.0f};
  // The planner's directions are unit length to rounding; only a clearly longer one is cut, so
  // theirs reach the pointer untouched. hypot: squaring a huge component would give infinity.
  const float length = std::hypot(direction.x, direction.y);
  if (length > 1.001f) direction /= length;
  input.SetPointer(true, _pressPoint + direction * kDragRadius);
}

void Finger::Release() {
  if (_pressed) _scene->System<Engine::Input>().SetPointer(false, _pressPoint);
  _pressed = false;
}

}  // namespace Autoplay
