#pragma once
// Authored colour-and-alpha gradient over 0..1. Colour and alpha keys are blended linearly and
// independently; outside the first and last key the end values hold.
#include <vector>

#include "engine/Math/Rgba.h"

namespace Engine {

class ColorGradient {
 public:
  struct ColorKey {
    float time;  // 0..1
    float r, g, b;
  };
  struct AlphaKey {
    float time;  // 0..1
    float alpha;
  };

  ColorGradient() = default;
  ColorGradient(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys);
  // A gradient that is `c` everywhere.
  static ColorGradient Constant(const Rgba& c);

  // Keys are kept sorted by time.
  void SetKeys(std::vector<ColorKey> colorKeys, std::vector<AlphaKey> alphaKeys);
  const std::vector<ColorKey>& ColorKeys() const { return _colorKeys; }
  const std::vector<AlphaKey>& AlphaKeys() const { return _alphaKeys; }

  // White and opaque when there are no keys.
  Rgba Evaluate(float t) const;

 private:
  std::vector<ColorKey> _colorKeys;
  std::vector<AlphaKey> _alphaKeys;
};

}  // namespace Engine
