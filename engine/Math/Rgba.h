#pragma once
// A colour of four floats in 0..1 (linear blend space; authored values are used as written).

namespace Engine {

struct Rgba {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  constexpr Rgba() = default;
  constexpr Rgba(float red, float green, float blue, float alpha = 1.0f)
      : r(red), g(green), b(blue), a(alpha) {}

  constexpr Rgba WithAlpha(float alpha) const { return {r, g, b, alpha}; }
  static Rgba Lerp(const Rgba& x, const Rgba& y, float t);
  // "#rrggbb" or "#rrggbbaa"; returns false and leaves `out` untouched on malformed text.
  static bool FromHex(const char* text, Rgba& out);

  friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

}  // namespace Engine
