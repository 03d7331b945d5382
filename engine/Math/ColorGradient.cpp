/*
 * Puts a gradient's two key lists into time order as they are stored, because Evaluate takes the
 * front and back keys as the ends and scans forward between them.
 */
#include "engine/Math/ColorGradient.h"

#include <algorithm>

namespace Engine {

ColorGradient::ColorGradient(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys) {
  SetKeys(std::move(colorKeys), std::move(alphaKeys));
}

ColorGradient ColorGradient::Constant(const Rgba& c) {
  return ColorGradient({{0.0f, c.R, c.G, c.B}}, {{0.0f, c.A}});
}

void ColorGradient::SetKeys(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys) {
  _colorKeys = std::move(colorKeys);
  _alphaKeys = std::move(alphaKeys);
  // Stable, so of two keys at 0.5 the first ends one segment and the second starts the next,
  // giving a hard step.
  std::stable_sort(_colorKeys.begin(), _colorKeys.end(),
                   [](const ColorKey& a, const ColorKey& b) { return a.time < b.time; });
  std::stable_sort(_alphaKeys.begin(), _alphaKeys.end(),
                   [](const AlphaKey& a, const AlphaKey& b) { return a.time < b.time; });
}

}  // namespace Engine
