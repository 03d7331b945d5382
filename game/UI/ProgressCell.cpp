#include "game/UI/ProgressCell.h"

#include "engine/UI/Image.h"
#include "engine/UI/RectTransform.h"

namespace UI {

void ProgressCell::Start() {
  FindImage();
}

void ProgressCell::FindImage() {
  if (!_image) _image = GetComponent<Engine::Image>();
}

void ProgressCell::SetPosition(Engine::Vec2 position) {
  if (auto* rect = GetComponent<Engine::RectTransform>()) rect->SetAnchoredPosition(position);
}

// A maze can be left on the very frame the bar is built, before the cell's first frame.
void ProgressCell::Activate() {
  FindImage();
  _isActive = true;
  if (!_image) return;
  _image->SetSprite(_activeSprite);
  if (_hasActiveColor) _image->SetColor(_activeColor);
}

}  // namespace UI
