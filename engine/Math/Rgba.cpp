/*
 * Blends colours and parses hex colour text. Parsing collects the channels in a local array and
 * assigns the result only after the last digit pair has passed.
 */
#include "engine/Math/Rgba.h"

#include <cstring>

namespace Engine {

// t is not clamped, so values outside 0..1 extrapolate past x or y.
Rgba Rgba::Lerp(const Rgba& x, const Rgba& y, float t) {
  return {x.R + (y.R - x.R) * t, x.G + (y.G - x.G) * t, x.B + (y.B - x.B) * t,
          x.A + (y.A - x.A) * t};
}

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Rgba::FromHex(const char* text, Rgba& out) {
  if (text == nullptr || text[0] != '#') return false;
  const size_t n = std::strlen(text + 1);
  if (n != 6 && n != 8) return false;
  // Alpha starts at 1, so six digits give an opaque colour.
  float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  for (size_t i = 0; i < n / 2; ++i) {
    const int hi = HexDigit(text[1 + 2 * i]);
    const int lo = HexDigit(text[2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    // Two digits make one byte: "80" gives 8 * 16 + 0 = 128, stored as 128 / 255, about 0.502.
    channels[i] = float(hi * 16 + lo) / 255.0f;
  }
  out = {channels[0], channels[1], channels[2], channels[3]};
  return true;
}

}  // namespace Engine
