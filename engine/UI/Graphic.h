#pragma once
// Base of the interface elements that draw something on a canvas (Image, Text): a colour and
// whether the element takes pointer events. Adds a RectTransform to its object when missing.
// Drawn while active and enabled under an active, enabled Canvas.
//
// From Awake to OnDestroy a graphic is listed with its scene's UISystem, which looks through the
// list for what may lie under the pointer; a subclass overriding either calls this class's own.
#include <cstddef>

#include "engine/Core/Component.h"
#include "engine/Math/Rgba.h"

namespace Engine {

class Canvas;
class RectTransform;

class Graphic : public Component {
 public:
  Rgba Color() const { return _color; }
  void SetColor(Rgba color) { _color = color; }
  float Alpha() const { return _color.A; }
  void SetAlpha(float alpha) { _color.A = alpha; }

  // Whether a pointer over this element hits it (and so stops at it). Default true.
  bool RaycastTarget() const { return _raycastTarget; }
  void SetRaycastTarget(bool on) { _raycastTarget = on; }

  // Found or added on first use.
  RectTransform& GetRectTransform() const;
  // The nearest Canvas up the hierarchy, or null.
  Canvas* GetCanvas() const;

  void Awake() override;
  void OnDestroy() override;

 private:
  friend class UISystem;
  Rgba _color{1.0f, 1.0f, 1.0f, 1.0f};
  bool _raycastTarget = true;
  mutable RectTransform* _rect = nullptr;
  size_t _uiIndex = static_cast<size_t>(-1);
};

}  // namespace Engine
