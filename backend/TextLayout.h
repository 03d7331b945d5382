#pragma once
// Lays UTF-8 text out into glyph quads inside a screen rectangle: alignment, word wrap at the
// rectangle's width, explicit line breaks, and an optional outline for text over the 3D view.
#include <string_view>

#include "backend/DrawList.h"
#include "backend/FontAtlas.h"

namespace Backend {

enum class TextAlign { Start, Center, End };

struct TextStyle {
  float Size = 32.0f;  // pixel height of a line
  Engine::Rgba Color{1.0f, 1.0f, 1.0f, 1.0f};
  TextAlign Horizontal = TextAlign::Center;
  TextAlign Vertical = TextAlign::Center;  // Start is the top
  bool Wrap = true;
  float LineSpacing = 1.0f;
  float Outline = 0.0f;  // pixels; 0 for none
  Engine::Rgba OutlineColor{0.1f, 0.1f, 0.2f, 0.85f};
};

class TextLayout {
 public:
  // Width and height in pixels the text would take at `style` with no wrapping.
  static Engine::Vec2 Measure(const FontAtlas& font, std::string_view text, float size);
  // Appends glyph quads to `out`. Nothing is emitted for an unloaded font, an empty text or a
  // non-finite or non-positive size. Returns the number of glyphs laid out (outline copies not
  // counted).
  static size_t Build(const FontAtlas& font, std::string_view text, Engine::Vec2 min,
                      Engine::Vec2 max, const TextStyle& style, DrawList& out);

  // Next codepoint of UTF-8 text at `pos` (advanced past it); malformed bytes give U+FFFD.
  static uint32_t NextCodepoint(std::string_view text, size_t& pos);
};

}  // namespace Backend
