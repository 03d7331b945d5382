/*
 * Folds SDL mouse and touch events into one pointer state in drawable pixels. Handle picks out the
 * event, converts its position and goes through Press or Release, which raise the edges and change
 * the owner. The owner decides whose later events count until it lets go. SetSurface has to run
 * before events arrive and after a resize, and BeginFrame before each frame's events.
 */
#include "backend/PointerTranslator.h"

#include <algorithm>

namespace Backend {

void PointerTranslator::SetSurface(int windowWidth, int windowHeight, int drawableWidth,
                                   int drawableHeight) {
  const float ww = static_cast<float>(std::max(windowWidth, 1));
  const float wh = static_cast<float>(std::max(windowHeight, 1));
  _drawableWidth = static_cast<float>(std::max(drawableWidth, 1));
  _drawableHeight = static_cast<float>(std::max(drawableHeight, 1));
  _scaleX = _drawableWidth / ww;
  _scaleY = _drawableHeight / wh;
}

// Held and the position carry over, so a long press stays held without new events. A press and
// release inside one frame leave both edges set and Held false.
void PointerTranslator::BeginFrame() {
  _state.Pressed = false;
  _state.Released = false;
}

// y is flipped because SDL counts down from the top. With an 800x600 window and a 1600x1200
// drawable both scales are 2, and (100, 50) becomes (200, 1100).
Engine::Vec2 PointerTranslator::FromWindow(float x, float y) const {
  return {x * _scaleX, _drawableHeight - y * _scaleY};
}

// SDL gives finger positions as 0..1, so the drawable size replaces the scales: (0.25, 0.75) on
// 1600x1200 becomes (400, 300).
Engine::Vec2 PointerTranslator::FromNormalised(float x, float y) const {
  return {x * _drawableWidth, _drawableHeight - y * _drawableHeight};
}

void PointerTranslator::Press(Source source, Engine::Vec2 position) {
  _owner = source;
  _state.Pressed = true;
  _state.Held = true;
  _state.Position = position;
}

void PointerTranslator::Release(Engine::Vec2 position) {
  _owner = Source::None;
  _state.Held = false;
  _state.Released = true;
  _state.Position = position;
}

// Releases at the last known position; without an owner it does nothing, so no false Released edge
// appears.
void PointerTranslator::Cancel() {
  if (_owner != Source::None) Release(_state.Position);
}

bool PointerTranslator::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.which == SDL_TOUCH_MOUSEID) return true;
      if (event.button.button == SDL_BUTTON_LEFT && _owner == Source::None)
        Press(Source::Mouse,
              FromWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
      return true;
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID) return true;
      if (event.button.button == SDL_BUTTON_LEFT && _owner == Source::Mouse)
        Release(FromWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
      return true;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) return true;
      // A hovering mouse still moves the pointer, as a desktop player expects the cursor to be
      // where the game thinks it is; a finger owning the pointer is not overridden.
      if (_owner != Source::Finger)
        _state.Position =
            FromWindow(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      return true;
    case SDL_FINGERDOWN:
      if (_owner == Source::None) {
        _finger = event.tfinger.fingerId;
        _touch = event.tfinger.touchId;
        Press(Source::Finger, FromNormalised(event.tfinger.x, event.tfinger.y));
      }
      return true;
    case SDL_FINGERMOTION:
      if (_owner == Source::Finger && event.tfinger.fingerId == _finger &&
          event.tfinger.touchId == _touch)
        _state.Position = FromNormalised(event.tfinger.x, event.tfinger.y);
      return true;
    case SDL_FINGERUP:
      if (_owner == Source::Finger && event.tfinger.fingerId == _finger &&
          event.tfinger.touchId == _touch)
        Release(FromNormalised(event.tfinger.x, event.tfinger.y));
      return true;
    default:
      return false;
  }
}

}  // namespace Backend
