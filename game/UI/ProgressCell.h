#pragma once
// One maze's cell of the progress bar; lit once the player has left that maze.
#include "engine/Core/Component.h"
#include "engine/Math/Rgba.h"
#include "engine/Math/Vec.h"
#include "engine/UI/Sprite.h"

namespace Engine {
class Image;
}

namespace UI {

class ProgressCell final : public Engine::Component {
 public:
  // Anchored position of the cell's rectangle, in interface units.
  void SetPosition(Engine::Vec2 position);
  // The image shows `_activeSprite` (and the lit colour, when one is authored).
  void Activate();
  bool IsActive() const { return _isActive; }

  // Authoring.
  void SetActiveSprite(Engine::Sprite sprite) { _activeSprite = std::move(sprite); }
  void SetActiveColor(Engine::Rgba color) {
    _activeColor = color;
    _hasActiveColor = true;
  }

  void Start() override;

 private:
  void FindImage();

  Engine::Image* _image = nullptr;
  Engine::Sprite _activeSprite;
  Engine::Rgba _activeColor;
  bool _hasActiveColor = false;
  bool _isActive = false;
};

}  // namespace UI
