/*
 * Turns UTF-8 text into glyph quads, or measures it without drawing. NextLine decodes characters
 * through NextCodepoint to find where a line ends and how wide it is, and both Measure and Build
 * walk the text by passing each line's Next back in as the following start. Build first counts the
 * lines, since vertical alignment needs the block's height, then walks them again with the same
 * breaks to emit quads. Y grows upwards, so later lines have smaller y.
 */
#include "backend/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace Backend {

using Engine::Vec2;

// Needs `pos` below text.size(), as the first byte is read unchecked. The lead byte's high bits
// give the number of continuation bytes, each adding six bits: C3 A9 starts as 3 and becomes (3 <<
// 6) | 0x29 = 0xE9. Each call consumes at least one byte, so loops over malformed text still end.
uint32_t TextLayout::NextCodepoint(std::string_view text, size_t& pos) {
  const auto c0 = static_cast<unsigned char>(text[pos++]);
  if (c0 < 0x80) return c0;
  int extra = 0;
  uint32_t cp = 0;
  if ((c0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = c0 & 0x1Fu;
  } else if ((c0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = c0 & 0x0Fu;
  } else if ((c0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = c0 & 0x07u;
  } else {
    return 0xFFFD;
  }
  for (int i = 0; i < extra; ++i) {
    if (pos >= text.size()) return 0xFFFD;
    const auto c = static_cast<unsigned char>(text[pos]);
    // The offending byte isn't consumed, so a valid character after a truncated one is still
    // decoded.
    if ((c & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (c & 0x3Fu);
    ++pos;
  }
  return cp;
}

namespace {

struct Line {
  size_t Begin = 0;
  size_t End = 0;   // exclusive, before any break
  size_t Next = 0;  // where the following line starts
  float Width = 0.0f;
};

// The line starting at `begin`: up to a newline, or up to the last space that keeps it within
// `maxWidth` (a single word wider than that goes on a line of its own).
Line NextLine(const FontAtlas& font, std::string_view text, size_t begin, float scale,
              float maxWidth, bool wrap) {
  Line line{begin, begin, begin, 0.0f};
  float width = 0.0f;
  size_t lastSpace = std::string_view::npos;
  float widthAtSpace = 0.0f;
  size_t pos = begin;
  while (pos < text.size()) {
    const size_t at = pos;
    const uint32_t cp = TextLayout::NextCodepoint(text, pos);
    if (cp == '\n') {
      line.End = at;
      line.Next = pos;
      line.Width = width;
      return line;
    }
    const float advance = font.Glyph(cp).Advance * scale;
    // A space never triggers a break, so it may hang past the edge. `at > begin` gives each line
    // at least one character however narrow the box, which keeps callers moving forward. With
    // advances of 10 and a width of 50, "abc def" overflows at 'e' and goes back to the space: End
    // 3, Next 4, Width 30.
    if (wrap && cp != ' ' && width + advance > maxWidth && at > begin) {
      if (lastSpace != std::string_view::npos) {
        line.End = lastSpace;
        line.Next = lastSpace + 1;
        line.Width = widthAtSpace;
      } else {
        line.End = at;
        line.Next = at;
        line.Width = width;
      }
      return line;
    }
    if (cp == ' ') {
      lastSpace = at;
      widthAtSpace = width;
    }
    width += advance;
  }
  line.End = text.size();
  line.Next = text.size();
  line.Width = width;
  return line;
}

}  // namespace

Vec2 TextLayout::Measure(const FontAtlas& font, std::string_view text, float size) {
  if (!font.Loaded() || !(size > 0.0f) || !std::isfinite(size)) return Vec2(0.0f);
  const float scale = size / font.PixelHeight();
  float widest = 0.0f;
  int lines = 0;
  size_t pos = 0;
  // Runs at least once, so empty text is one line high; a trailing newline adds no line.
  do {
    const Line l = NextLine(font, text, pos, scale, 0.0f, false);
    widest = std::max(widest, l.Width);
    ++lines;
    pos = l.Next;
  } while (pos < text.size());
  return {widest, static_cast<float>(lines) * size};
}

size_t TextLayout::Build(const FontAtlas& font, std::string_view text, Vec2 min, Vec2 max,
                         const TextStyle& style, DrawList& out) {
  if (!font.Loaded() || text.empty() || !(style.Size > 0.0f) || !std::isfinite(style.Size))
    return 0;
  const float scale = style.Size / font.PixelHeight();
  const float boxWidth = std::max(max.x - min.x, 0.0f);
  const float lineHeight = style.Size * std::max(style.LineSpacing, 0.1f);

  int lineCount = 0;
  for (size_t pos = 0;;) {
    const Line l = NextLine(font, text, pos, scale, boxWidth, style.Wrap);
    ++lineCount;
    if (l.Next >= text.size() || l.Next == pos) break;
    pos = l.Next;
  }
  const float blockHeight = static_cast<float>(lineCount) * lineHeight;
  // For a box from y 0 to 100 and a block 40 high, `top` is 100, 70 or 40 for Start, Center and
  // End.
  float top = max.y;
  if (style.Vertical == TextAlign::Center) top = 0.5f * (min.y + max.y) + 0.5f * blockHeight;
  if (style.Vertical == TextAlign::End) top = min.y + blockHeight;
  // The visual middle of capitals sits about 0.35 of a line above the baseline, so a line's
  // baseline goes that far below the line's centre.
  const float ascentShare = (font.Ascent() / (font.Ascent() - font.Descent()));

  size_t glyphs = 0;
  // Outlines go first for the whole text, so one glyph's outline never covers its neighbour.
  const bool outlined = style.Outline > 0.0f && std::isfinite(style.Outline);
  for (int pass = outlined ? 0 : 1; pass < 2; ++pass) {
    size_t pos = 0;
    for (int lineIndex = 0; lineIndex < lineCount; ++lineIndex) {
      const Line l = NextLine(font, text, pos, scale, boxWidth, style.Wrap);
      float penX = min.x;
      if (style.Horizontal == TextAlign::Center) penX = 0.5f * (min.x + max.x - l.Width);
      if (style.Horizontal == TextAlign::End) penX = max.x - l.Width;
      const float baseline =
          top - static_cast<float>(lineIndex) * lineHeight - lineHeight * ascentShare;
      for (size_t p = l.Begin; p < l.End;) {
        const uint32_t cp = NextCodepoint(text, p);
        const GlyphMetrics& g = font.Glyph(cp);
        // A glyph with an empty box emits nothing and isn't counted, but still moves the pen.
        if (g.X1 > g.X0 && g.Y1 > g.Y0) {
          UiQuad q;
          q.Min = {penX + g.X0 * scale, baseline + g.Y0 * scale};
          q.Max = {penX + g.X1 * scale, baseline + g.Y1 * scale};
          q.Uv = {g.U0, g.V0, g.U1, g.V1};
          q.Mode = UiMode::Glyph;
          if (pass == 0) {
            q.Color = style.OutlineColor;
            const float o = style.Outline;
            // Eight copies surround the glyph and a ninth sits twice as far down, thickening the
            // lower edge, so an outlined glyph costs ten quads.
            const Vec2 offsets[] = {{o, 0.0f}, {-o, 0.0f}, {0.0f, o}, {0.0f, -o},       {o, -o},
                                    {-o, -o},  {o, o},     {-o, o},   {0.0f, -2.0f * o}};
            for (Vec2 d : offsets) {
              UiQuad s = q;
              s.Min += d;
              s.Max += d;
              out.AddUi(s);
            }
          } else {
            q.Color = style.Color;
            out.AddUi(q);
            ++glyphs;
          }
        }
        penX += g.Advance * scale;
      }
      pos = l.Next;
    }
  }
  return glyphs;
}

}  // namespace Backend
