/*
 * Ties a graphic to its RectTransform, its canvas and the UISystem list, which it joins in Awake
 * and leaves in OnDestroy.
 */
#include "engine/UI/Graphic.h"

#include "engine/Core/Scene.h"
#include "engine/UI/Canvas.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/UISystem.h"

namespace Engine {

void Graphic::Awake() {
  GetRectTransform();
  GetScene().System<UISystem>().AddGraphic(*this);
}

// Uses FindSystem and checks for null, so nothing is removed when there is no UISystem.
void Graphic::OnDestroy() {
  if (UISystem* ui = GetScene().FindSystem<UISystem>()) ui->RemoveGraphic(*this);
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
