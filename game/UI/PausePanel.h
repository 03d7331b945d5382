#pragma once
// Pause and resume. Pausing shows the panel, switches the touch input off and stops game time
// (no physics steps, no movement, every game-time wait and tween halts); resuming undoes the
// three in reverse. The panel's own animator is authored to play in real time, so it animates
// while time stands still. Creating the panel sets the time scale to 1: a level loaded while the
// game was paused starts running.
//
// Pausing while paused and resuming while running do nothing, so a stray second press cannot
// leave a trigger armed that would reopen the panel later.
//
// The panel also holds the sound switch: the choice is kept in the settings store (saved at
// once, so it survives a crash or a closed window) and applied to the scene's sound queue on the
// panel's first frame and on every press. A store without the key means sound on.
#include "engine/Core/Component.h"

namespace Engine {
class Animator;
class SettingsStore;
class Text;
}  // namespace Engine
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
  // Bound in the scene to the sound button: turns sound off, or back on.
  void OnMuteClick();
  bool IsMuted() const { return _isMuted; }

  // Authoring. `input` is the scene's touch input, switched off while paused.
  void SetAnimator(Engine::Animator* animator) { _animator = animator; }
  void SetInput(Participants::Player::InputManager* input) { _input = input; }
  // Optional: tells the panel when play is on, for focus pauses.
  void SetLevel(General::LevelConditionController* level) { _level = level; }
  // Optional: the sound button's label, which names the state sound is in.
  void SetMuteLabel(Engine::Text* label) { _muteLabel = label; }
  // The store the sound choice lives in; the shared store when none is set (tests give their own).
  void SetSettingsStore(Engine::SettingsStore* store) { _settingsStore = store; }

  static constexpr const char* kSoundOnText = "SOUND ON";
  static constexpr const char* kSoundOffText = "SOUND OFF";

  void Awake() override;
  void Start() override;

 private:
  void OnLevelBegun();
  void OnGameFinished(bool hasWin, int place);
  void ApplyMute();
  Engine::SettingsStore& Store() const;

  Engine::Animator* _animator = nullptr;
  Participants::Player::InputManager* _input = nullptr;
  General::LevelConditionController* _level = nullptr;
  Engine::Text* _muteLabel = nullptr;
  Engine::SettingsStore* _settingsStore = nullptr;
  bool _isMuted = false;
  bool _isPaused = false;
  bool _isPlaying = false;
};

}  // namespace UI
