#pragma once
// Authored colour-and-alpha gradient over 0..1. Colour and alpha keys are blended linearly and
// independently; outside the first and last key the end values hold.
#include <cstddef>
#include <vector>

#include "engine/Math/Rgba.h"

namespace Engine {

class ColorGradient {
 public:
  struct ColorKey {
    float time;  // 0..1
    float R, G, B;
  };
  struct AlphaKey {
    float time;  // 0..1
    float Alpha;
  };

  ColorGradient() = default;
  ColorGradient(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys);
  // A gradient that is `c` everywhere.
  static ColorGradient Constant(const Rgba& c);

  // Keys are kept sorted by time.
  void SetKeys(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys);
  const std::vector<ColorKey>& ColorKeys() const { return _colorKeys; }
  const std::vector<AlphaKey>& AlphaKeys() const { return _alphaKeys; }

  // White and opaque when there are no keys. Inline: particles evaluate it once each per drawn
  // frame, and a call in that loop keeps one particle's divisions from overlapping the next's.
  Rgba Evaluate(float t) const {
    Rgba out{1.0f, 1.0f, 1.0f, 1.0f};
    if (!_colorKeys.empty()) {
      Sample(_colorKeys, t, [&](const ColorKey& a, const ColorKey& b, float f) {
        out.R = a.R + (b.R - a.R) * f;
        out.G = a.G + (b.G - a.G) * f;
        out.B = a.B + (b.B - a.B) * f;
      });
    }
    if (!_alphaKeys.empty()) {
      Sample(_alphaKeys, t, [&](const AlphaKey& a, const AlphaKey& b, float f) {
        out.A = a.Alpha + (b.Alpha - a.Alpha) * f;
      });
    }
    return out;
  }

 private:
  template <typename Key, typename Blend>
  static void Sample(const std::vector<Key>& keys, float t, Blend&& blend) {
    if (t <= keys.front().time) return blend(keys.front(), keys.front(), 0.0f);
    if (t >= keys.back().time) return blend(keys.back(), keys.back(), 0.0f);
    for (size_t i = 1; i < keys.size(); ++i) {
      if (t <= keys[i].time) {
        const float span = keys[i].time - keys[i - 1].time;
        const float f = span > 0.0f ? (t - keys[i - 1].time) / span : 1.0f;
        return blend(keys[i - 1], keys[i], f);
      }
    }
  }

  std::vector<ColorKey> _colorKeys;
  std::vector<AlphaKey> _alphaKeys;
};

}  // namespace Engine
