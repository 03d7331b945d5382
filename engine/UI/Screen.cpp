/*
 * Stores the size already clamped but the safe area as given; SafeArea checks and clips it on each
 * read, so it fits the current size even after a resize.
 */
#include "engine/UI/Screen.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void Screen::SetSize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  // Compared after clamping, so setting the same size again does not raise the version.
  if (width == _width && height == _height) return;
  _width = width;
  _height = height;
  ++_version;
}

void Screen::SetDpi(float dpi) {
  if (std::isfinite(dpi) && dpi > 0.0f) _dpi = dpi;
}

void Screen::SetSafeArea(Rect area) {
  _safeArea = area;
  _hasSafeArea = true;
  ++_version;
}

Rect Screen::SafeArea() const {
  const Rect full{0.0f, 0.0f, static_cast<float>(_width), static_cast<float>(_height)};
  if (!_hasSafeArea) return full;
  const Rect& s = _safeArea;
  if (!std::isfinite(s.X) || !std::isfinite(s.Y) || !std::isfinite(s.Width) ||
      !std::isfinite(s.Height))
    return full;
  // Ordering the edges first allows a negative size: X 100 with Width -40 spans 60 to 100.
  const float x0 = std::clamp(std::min(s.X, s.X + s.Width), 0.0f, full.Width);
  const float x1 = std::clamp(std::max(s.X, s.X + s.Width), 0.0f, full.Width);
  const float y0 = std::clamp(std::min(s.Y, s.Y + s.Height), 0.0f, full.Height);
  const float y1 = std::clamp(std::max(s.Y, s.Y + s.Height), 0.0f, full.Height);
  if (x1 <= x0 || y1 <= y0) return full;
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace Engine
