#pragma once
// The result of the level: "YOU ARE " and the place ("1st!" to "4th!"), the place's picture, and
// rays that spin behind it once the panel has appeared. Reacts once to the level's Finished.
//
// Callbacks, in order: Start subscribes to Finished; Finished sets the texts and enables the
// appearance animator (authored disabled, so the panel is hidden until then); the animator's
// "OnShowed" event at the end of the appearance starts the rays and disables the animator, so the
// panel holds its final pose. The panel never hides again; the next level reloads the scene.
#include <array>
#include <string_view>

#include "engine/Core/Component.h"
#include "engine/UI/Sprite.h"

namespace Engine {
class Animator;
class Image;
class Text;
}  // namespace Engine
namespace General {
class LevelConditionController;
}

namespace UI::FinishPanel {

class RaysRotator;

class FinishPanel final : public Engine::Component {
 public:
  static constexpr const char* kInvalidPlaceMessage = "Invalid place number";

  // [Limits: place 1..4; others throw std::out_of_range kInvalidPlaceMessage and change nothing]
  void SetValues(int place);
  // Animation event at the end of the appearance.
  void OnShowed();

  // Authoring. Pictures in place order: element 0 for 1st place.
  void SetResultSprites(std::array<Engine::Sprite, 4> sprites) {
    _resultSprites = std::move(sprites);
  }
  void SetResultText(Engine::Text* text) { _resultText = text; }
  void SetResultImage(Engine::Image* image) { _resultImage = image; }
  void SetAnimator(Engine::Animator* animator) { _animator = animator; }
  void SetRaysRotator(RaysRotator* rotator) { _raysRotator = rotator; }
  void SetLevel(General::LevelConditionController* level) { _level = level; }

  void Start() override;
  bool HandleMessage(std::string_view name) override;

 private:
  void OnGameFinished(bool hasWin, int place);

  std::array<Engine::Sprite, 4> _resultSprites;
  Engine::Text* _resultText = nullptr;
  Engine::Image* _resultImage = nullptr;
  Engine::Animator* _animator = nullptr;
  RaysRotator* _raysRotator = nullptr;
  General::LevelConditionController* _level = nullptr;
};

}  // namespace UI::FinishPanel
