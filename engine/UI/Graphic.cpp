#include "engine/UI/Graphic.h"

#include "engine/UI/Canvas.h"
#include "engine/UI/RectTransform.h"

namespace Engine {

void Graphic::Awake() {
  GetRectTransform();
}

RectTransform& Graphic::GetRectTransform() const {
  if (!_rect) _rect = GetComponent<RectTransform>();
  if (!_rect) _rect = &GetGameObject().AddComponent<RectTransform>();
  return *_rect;
}

Canvas* Graphic::GetCanvas() const {
  return GetGameObject().GetComponentInParent<Canvas>();
}

}  // namespace Engine
