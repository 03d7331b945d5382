#include "game/UI/PausePanel.h"

#include "engine/Animation/Animator.h"
#include "engine/Core/Scene.h"
#include "game/General/LevelConditionController.h"
#include "game/Participants/Player/InputManager.h"

namespace UI {

void PausePanel::Awake() {
  GetScene().GetTime().SetTimeScale(1.0f);
  if (!_level) return;
  _level->Begun.Subscribe(this, &PausePanel::OnLevelBegun);
  _level->Finished.Subscribe(this, &PausePanel::OnGameFinished);
}

void PausePanel::OnLevelBegun() { _isPlaying = true; }
void PausePanel::OnGameFinished(bool, int) { _isPlaying = false; }

void PausePanel::OnPauseClick() {
  if (_isPaused) return;
  _isPaused = true;
  if (_animator) {
    _animator->ResetTrigger("Hide");
    _animator->SetTrigger("Show");
  }
  if (_input) _input->SetEnabled(false);
  GetScene().GetTime().SetTimeScale(0.0f);
}

void PausePanel::OnResumeClick() {
  if (!_isPaused) return;
  _isPaused = false;
  GetScene().GetTime().SetTimeScale(1.0f);
  if (_input) _input->SetEnabled(true);
  if (_animator) {
    _animator->ResetTrigger("Show");
    _animator->SetTrigger("Hide");
  }
}

void PausePanel::OnApplicationFocus(bool hasFocus) {
  if (!hasFocus && _isPlaying) OnPauseClick();
}

}  // namespace UI
