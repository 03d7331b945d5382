/*
 * Starts labels out of pointer hits; a bad font size keeps the last one, a bad outline width
 * becomes 0.
 */
#include "engine/UI/Text.h"

#include <algorithm>
#include <cmath>

namespace Engine {

Text::Text() {
  SetRaycastTarget(false);
}

void Text::SetFontSize(float size) {
  if (std::isfinite(size) && size > 0.0f) _fontSize = size;
}

void Text::SetOutline(Rgba color, float width) {
  _outlineColor = color;
  _outlineWidth = std::isfinite(width) ? std::max(0.0f, width) : 0.0f;
}

}  // namespace Engine
