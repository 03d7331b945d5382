#pragma once
// The press-down button used throughout the interface: it sinks `_pressingDepth` units while held
// (showing `_clickedSprite` if one is authored) and rises again on release wherever the pointer
// went; only a release over the button itself raises the click.
//
// Pointer callbacks come from the interface's dispatch at the start of the frame, before Update:
// down, then up, then click (see Engine::UISystem). Click handlers may change the world.
#include <optional>

#include "engine/Core/Component.h"
#include "engine/Core/Event.h"
#include "engine/UI/IPointerClickHandler.h"
#include "engine/UI/IPointerDownHandler.h"
#include "engine/UI/IPointerUpHandler.h"
#include "engine/UI/Sprite.h"

namespace Engine {
class Image;
class RectTransform;
}  // namespace Engine

namespace UI {

class CustomButton final : public Engine::Component,
                           public Engine::IPointerDownHandler,
                           public Engine::IPointerUpHandler,
                           public Engine::IPointerClickHandler {
 public:
  // The authored event list of `_clicked`, raised on a click.
  Engine::Event<>& Clicked() { return _clicked; }

  // Whether the button's image takes pointer events at all.
  void SetInteractive(bool isInteractive);
  bool IsPressed() const { return _isPressed; }

  // Authoring. [Limits: depth in interface units, finite; NaN is taken as 0]
  void SetClickedSprite(Engine::Sprite sprite) { _clickedSprite = std::move(sprite); }
  void SetPressingDepth(float depth);

  void Start() override;
  // A button hidden while held never hears its release; it rises here instead.
  void OnDisable() override;
  void OnPointerDown(const Engine::PointerEventData& data) override;
  void OnPointerUp(const Engine::PointerEventData& data) override;
  void OnPointerClick(const Engine::PointerEventData& data) override;

 private:
  void FindParts();
  void Sink(float depth);

  std::optional<Engine::Sprite> _clickedSprite;
  float _pressingDepth = 12.0f;
  Engine::Event<> _clicked;
  Engine::Image* _buttonImage = nullptr;
  Engine::Sprite _defaultSprite;
  Engine::RectTransform* _rect = nullptr;
  bool _isPressed = false;
};

}  // namespace UI
