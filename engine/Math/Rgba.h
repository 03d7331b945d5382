#pragma once
// A colour of four floats in 0..1 (linear blend space; authored values are used as written).

namespace Engine {

struct Rgba {
  float R = 1.0f;
  float G = 1.0f;
  float B = 1.0f;
  float A = 1.0f;

  constexpr Rgba() = default;
  constexpr Rgba(float red, float green, float blue, float alpha = 1.0f)
      : R(red), G(green), B(blue), A(alpha) {}

  constexpr Rgba WithAlpha(float alpha) const { return {R, G, B, alpha}; }
  static Rgba Lerp(const Rgba& x, const Rgba& y, float t);
  // "#rrggbb" or "#rrggbbaa"; returns false and leaves `out` untouched on malformed text.
  static bool FromHex(const char* text, Rgba& out);

  friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

}  // namespace Engine
