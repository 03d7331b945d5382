#pragma once
// The pause button's appearance: "Show" when the level begins, "Hide" when it finishes. The
// click itself is the button's own authored event, bound in the scene to PausePanel.OnPauseClick.
#include "engine/Core/Component.h"

namespace Engine {
class Animator;
}
namespace General {
class LevelConditionController;
}

namespace UI {

class PauseButton final : public Engine::Component {
 public:
  // Authoring; read on creation.
  void SetAnimator(Engine::Animator* animator) { _animator = animator; }
  void SetLevel(General::LevelConditionController* level) { _level = level; }

  // Subscribes to Begun and Finished for the life of the scene (both go with it).
  void Awake() override;

 private:
  void OnLevelBegun();
  void OnGameFinished(bool hasWin, int place);

  Engine::Animator* _animator = nullptr;
  General::LevelConditionController* _level = nullptr;
};

}  // namespace UI
