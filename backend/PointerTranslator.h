#pragma once
// Mouse and touch as the game's one pointer: the primary button pressed this frame, held, released
// this frame, and a position in drawable pixels with the origin at the lower-left corner.
//
// One finger is one pointer: the first finger down owns it until it lifts, further fingers are
// ignored, and the mouse events SDL synthesises from touches (SDL_TOUCH_MOUSEID) are dropped so a
// tap is not counted twice. Only the left mouse button is read.
#include <SDL.h>

#include <cstdint>

#include "engine/Math/Vec.h"

namespace Backend {

struct PointerState {
  bool Pressed = false;   // went down during this frame
  bool Held = false;      // down at the end of this frame
  bool Released = false;  // went up during this frame
  Engine::Vec2 Position{0.0f, 0.0f};
};

class PointerTranslator {
 public:
  // Window size in SDL's logical units and the drawable in pixels (they differ on high-DPI
  // screens). A zero or negative size is taken as 1 so no division by zero can happen.
  void SetSurface(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);

  // Called once per frame before the frame's events: forgets the pressed/released edges.
  void BeginFrame();
  // Returns true when the event was about the pointer (used or deliberately ignored).
  bool Handle(const SDL_Event& event);
  // Focus went away mid-press: the pointer is let go so nothing keeps steering.
  void Cancel();

  const PointerState& State() const { return _state; }

 private:
  enum class Source { None, Mouse, Finger };

  Engine::Vec2 FromWindow(float x, float y) const;
  Engine::Vec2 FromNormalised(float x, float y) const;
  void Press(Source source, Engine::Vec2 position);
  void Release(Engine::Vec2 position);

  PointerState _state;
  Source _owner = Source::None;
  SDL_FingerID _finger = 0;
  SDL_TouchID _touch = 0;
  float _scaleX = 1.0f;
  float _scaleY = 1.0f;
  float _drawableWidth = 1.0f;
  float _drawableHeight = 1.0f;
};

}  // namespace Backend
