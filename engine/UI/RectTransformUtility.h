#pragma once
// Screen-space helpers for screen-space overlay canvases (no camera).
#include "engine/Math/Vec.h"

namespace Engine {

class RectTransform;

class RectTransformUtility {
 public:
  // The screen point (pixels, lower-left origin) in `rect`'s local units relative to its pivot,
  // whether or not it lies inside the rectangle. False, with `local` untouched, when the point is
  // not finite or the rectangle is collapsed to a line or a point by its scale.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen,
                                                 Vec2& local);
  static bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen);
  // As RectangleContainsScreenPoint, but against the layout as it stands, without bringing it up
  // to date first; so it changes nothing. Gives the same answer once the layout is synced.
  static bool LaidOutRectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen);
};

}  // namespace Engine
