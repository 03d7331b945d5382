#pragma once
// Pause and resume. Pausing shows the panel, switches the touch input off and stops game time
// (no physics steps, no movement, every game-time wait and tween halts); resuming undoes the
// three in reverse. The panel's own animator is authored to play in real time, so it animates
// while time stands still. Creating the panel sets the time scale to 1: a level loaded while the
// game was paused starts running.
//
// Pausing while paused and resuming while running do nothing, so a stray second press cannot
// leave a trigger armed that would reopen the panel later.
#include "engine/Core/Component.h"

namespace Engine {
class Animator;
}
namespace General {
class LevelConditionController;
}
namespace Participants::Player {
class InputManager;
}

namespace UI {

class PausePanel final : public Engine::Component {
 public:
  bool IsPaused() const { return _isPaused; }

  // Bound in the scene to the pause and resume buttons.
  void OnPauseClick();
  void OnResumeClick();
  // The window lost (false) or regained (true) focus, or the app went to the background. Losing
  // it during play pauses through the panel; regaining it leaves the game paused until the player
  // resumes. Before the level begins and after it finishes there is nothing to pause.
  void OnApplicationFocus(bool hasFocus);

  // Authoring. `input` is the scene's touch input, switched off while paused.
  void SetAnimator(Engine::Animator* animator) { _animator = animator; }
  void SetInput(Participants::Player::InputManager* input) { _input = input; }
  // Optional: tells the panel when play is on, for focus pauses.
  void SetLevel(General::LevelConditionController* level) { _level = level; }

  void Awake() override;

 private:
  void OnLevelBegun();
  void OnGameFinished(bool hasWin, int place);

  Engine::Animator* _animator = nullptr;
  Participants::Player::InputManager* _input = nullptr;
  General::LevelConditionController* _level = nullptr;
  bool _isPaused = false;
  bool _isPlaying = false;
};

}  // namespace UI
