#include "engine/UI/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/UI/RectTransform.h"

namespace Engine {

void Image::SetCornerRadius(float radius) {
  _cornerRadius = std::isfinite(radius) ? std::max(0.0f, radius) : 0.0f;
}

void Image::SetFillAmount(float amount) {
  _fillAmount = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
}

void Image::SetNativeSize() {
  RectTransform& rect = GetRectTransform();
  // With stretched anchors the size delta is what is left over the anchors' span.
  rect.SetSizeDelta(_sprite.Size() - rect.ParentSize() * (rect.AnchorMax() - rect.AnchorMin()));
}

}  // namespace Engine
