/*
 * Reads a whole font file, packs its glyphs into a square bitmap of one byte per pixel, and turns
 * the packed boxes into metrics with y up. Load empties the old pixels first and swaps the new
 * ones in last, so after a failed call Loaded() is false even if an earlier font had loaded.
 */
#include "backend/FontAtlas.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace Backend {

bool FontAtlas::Load(const std::string& path, float pixelHeight, int atlasSize,
                     std::string& error) {
  _pixels.clear();
  // Clamp would let NaN through, so it is replaced beforehand.
  if (!std::isfinite(pixelHeight)) pixelHeight = 48.0f;
  pixelHeight = std::clamp(pixelHeight, 8.0f, 256.0f);
  atlasSize = std::clamp(atlasSize, 64, 4096);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be opened";
    return false;
  }
  // The font info points into this buffer instead of copying it, so the buffer has to live until
  // the metrics are read.
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  // A negative offset means stb found no font in the data; it is tested before being used as a
  // position.
  if (data.empty() || stbtt_GetFontOffsetForIndex(data.data(), 0) < 0 ||
      !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
    error = path + ": not a TrueType font";
    return false;
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(atlasSize) * static_cast<size_t>(atlasSize), 0);
  std::array<stbtt_packedchar, kLast - kFirst + 1> packed{};
  stbtt_pack_context pack;
  // Two pixels of padding keep filtered sampling from picking up a neighbouring glyph.
  if (!stbtt_PackBegin(&pack, pixels.data(), atlasSize, atlasSize, 0, 2, nullptr)) {
    error = path + ": cannot start packing";
    return false;
  }
  stbtt_PackSetOversampling(&pack, 1, 1);
  const int ok = stbtt_PackFontRange(&pack, data.data(), 0, pixelHeight, static_cast<int>(kFirst),
                                     static_cast<int>(packed.size()), packed.data());
  stbtt_PackEnd(&pack);
  if (!ok) {
    error = path + ": glyphs do not fit a " + std::to_string(atlasSize) + " pixel atlas";
    return false;
  }
  // The same scale the packer applies to a positive size, so line metrics and glyph boxes agree.
  const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  _ascent = static_cast<float>(ascent) * scale;
  _descent = static_cast<float>(descent) * scale;
  _lineGap = static_cast<float>(gap) * scale;
  const auto size = static_cast<float>(atlasSize);
  for (size_t i = 0; i < packed.size(); ++i) {
    const stbtt_packedchar& p = packed[i];
    GlyphMetrics& g = _glyphs[i];
    // stb gives y growing down from the baseline; the interface works y up.
    g.X0 = p.xoff;
    g.X1 = p.xoff2;
    // With yoff -30 and yoff2 2, the glyph runs from Y0 = -2 to Y1 = 30.
    g.Y0 = -p.yoff2;
    g.Y1 = -p.yoff;
    g.U0 = static_cast<float>(p.x0) / size;
    g.U1 = static_cast<float>(p.x1) / size;
    // V0 belongs to Y0, the glyph's bottom edge, which is the later atlas row.
    g.V0 = static_cast<float>(p.y1) / size;
    g.V1 = static_cast<float>(p.y0) / size;
    g.Advance = p.xadvance;
    g.Present = true;
  }
  _pixels.swap(pixels);
  _pixelHeight = pixelHeight;
  _atlasSize = atlasSize;
  return true;
}

const GlyphMetrics& FontAtlas::Glyph(uint32_t codepoint) const {
  if (codepoint < kFirst || codepoint > kLast) codepoint = '?';
  return _glyphs[codepoint - kFirst];
}

// Only the first candidate has a bold face, so a bold request may return a regular one.
std::string FontAtlas::FindDefaultFont(bool bold) {
  const char* candidates[] = {
      bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
           : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/TTF/DejaVuSans.ttf",
      "/system/fonts/Roboto-Regular.ttf",
  };
  for (const char* c : candidates) {
    std::ifstream f(c, std::ios::binary);
    if (f) return c;
  }
  return {};
}

}  // namespace Backend
