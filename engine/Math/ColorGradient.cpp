#include "engine/Math/ColorGradient.h"

#include <algorithm>

namespace Engine {

ColorGradient::ColorGradient(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys) {
  SetKeys(std::move(colorKeys), std::move(alphaKeys));
}

ColorGradient ColorGradient::Constant(const Rgba& c) {
  return ColorGradient({{0.0f, c.r, c.g, c.b}}, {{0.0f, c.a}});
}

void ColorGradient::SetKeys(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys) {
  _colorKeys = std::move(colorKeys);
  _alphaKeys = std::move(alphaKeys);
  std::stable_sort(_colorKeys.begin(), _colorKeys.end(),
                   [](const ColorKey& a, const ColorKey& b) { return a.time < b.time; });
  std::stable_sort(_alphaKeys.begin(), _alphaKeys.end(),
                   [](const AlphaKey& a, const AlphaKey& b) { return a.time < b.time; });
}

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

Rgba ColorGradient::Evaluate(float t) const {
  Rgba out{1.0f, 1.0f, 1.0f, 1.0f};
  if (!_colorKeys.empty()) {
    Sample(_colorKeys, t, [&](const ColorKey& a, const ColorKey& b, float f) {
      out.r = a.r + (b.r - a.r) * f;
      out.g = a.g + (b.g - a.g) * f;
      out.b = a.b + (b.b - a.b) * f;
    });
  }
  if (!_alphaKeys.empty()) {
    Sample(_alphaKeys, t, [&](const AlphaKey& a, const AlphaKey& b, float f) {
      out.a = a.alpha + (b.alpha - a.alpha) * f;
    });
  }
  return out;
}

}  // namespace Engine
