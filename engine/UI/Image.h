#pragma once
// A picture or a plain coloured quad (no sprite), optionally with rounded corners, optionally
// filled only in part (progress bars, radial timers).
#include "engine/UI/Graphic.h"
#include "engine/UI/Sprite.h"

namespace Engine {

enum class ImageFill {
  None,        // the whole picture
  Horizontal,  // from the left edge, FillAmount of the width
  Vertical,    // from the bottom edge
  Radial360,   // clockwise from the top
};

class Image : public Graphic {
 public:
  const Sprite& GetSprite() const { return _sprite; }
  void SetSprite(Sprite sprite) { _sprite = std::move(sprite); }

  // Corner radius in interface units for quads without a sprite. [Limits: >= 0] Default 0.
  float CornerRadius() const { return _cornerRadius; }
  void SetCornerRadius(float radius);

  ImageFill Fill() const { return _fill; }
  void SetFill(ImageFill fill) { _fill = fill; }
  // [Limits: 0..1; NaN is taken as 0] Default 1.
  float FillAmount() const { return _fillAmount; }
  void SetFillAmount(float amount);

  // Sizes the rectangle to the sprite's natural size.
  void SetNativeSize();

 private:
  Sprite _sprite;
  float _cornerRadius = 0.0f;
  ImageFill _fill = ImageFill::None;
  float _fillAmount = 1.0f;
};

}  // namespace Engine
