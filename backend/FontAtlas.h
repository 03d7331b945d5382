#pragma once
// A TrueType font baked once into a one-channel coverage atlas with stb_truetype: printable ASCII
// and Latin-1 at one pixel height, scaled by the layout for other sizes. CPU only; the renderer
// uploads Pixels() as a texture.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Backend {

struct GlyphMetrics {
  // Offsets from the pen position on the baseline, in baked pixels, y up.
  float X0 = 0.0f, Y0 = 0.0f, X1 = 0.0f, Y1 = 0.0f;
  // Atlas texture coordinates, v = 0 at the atlas' first row.
  float U0 = 0.0f, V0 = 0.0f, U1 = 0.0f, V1 = 0.0f;
  float Advance = 0.0f;
  bool Present = false;
};

class FontAtlas {
 public:
  static constexpr uint32_t kFirst = 32;
  static constexpr uint32_t kLast = 255;

  // False (with `error`) when the file is missing, is not a font, or the glyphs do not fit.
  // [Limits: pixelHeight 8..256, atlasSize 64..4096]
  bool Load(const std::string& path, float pixelHeight, int atlasSize, std::string& error);
  bool Loaded() const { return !_pixels.empty(); }

  // Codepoints outside the baked range come back as '?'.
  const GlyphMetrics& Glyph(uint32_t codepoint) const;
  float PixelHeight() const { return _pixelHeight; }
  float Ascent() const { return _ascent; }
  float Descent() const { return _descent; }  // negative
  float LineGap() const { return _lineGap; }
  int AtlasSize() const { return _atlasSize; }
  const std::vector<uint8_t>& Pixels() const { return _pixels; }

  // Where fonts live on this machine; the first that exists. Empty if none.
  static std::string FindDefaultFont(bool bold);

 private:
  std::array<GlyphMetrics, kLast - kFirst + 1> _glyphs{};
  std::vector<uint8_t> _pixels;
  float _pixelHeight = 0.0f;
  float _ascent = 0.0f;
  float _descent = 0.0f;
  float _lineGap = 0.0f;
  int _atlasSize = 0;
};

}  // namespace Backend
