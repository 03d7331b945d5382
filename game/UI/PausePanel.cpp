/*
 * Runs pausing and sound from three flags: paused, muted and playing. Each click handler first
 * checks the paused flag, then changes animator, input and time scale together. The level's events
 * set the playing flag, which only the focus handler reads. The mute choice passes through the
 * settings store, and ApplyMute brings the scene into line with it.
 */
#include "game/UI/PausePanel.h"

#include "engine/Animation/Animator.h"
#include "engine/Audio/SoundQueue.h"
#include "engine/Core/Scene.h"
#include "engine/Storage/SettingsStore.h"
#include "engine/UI/Text.h"
#include "game/General/LevelConditionController.h"
#include "game/General/SoundCues.h"
#include "game/Participants/Player/InputManager.h"

namespace UI {

void PausePanel::Awake() {
  GetScene().GetTime().SetTimeScale(1.0f);
  if (!_level) return;
  _level->Begun.Subscribe(this, &PausePanel::OnLevelBegun);
  _level->Finished.Subscribe(this, &PausePanel::OnGameFinished);
}

void PausePanel::Start() {
  // A missing key reads as 0, and any other number counts as muted.
  _isMuted = Store().GetInt(General::SoundCues::kMutedKey, 0) != 0;
  ApplyMute();
}

void PausePanel::OnMuteClick() {
  _isMuted = !_isMuted;
  Engine::SettingsStore& store = Store();
  store.SetInt(General::SoundCues::kMutedKey, _isMuted ? 1 : 0);
  store.Save();
  ApplyMute();
}

void PausePanel::ApplyMute() {
  // Start and OnMuteClick both come through here, so the queue and the label follow the same flag.
  GetScene().System<Engine::SoundQueue>().SetMuted(_isMuted);
  if (_muteLabel) _muteLabel->SetText(_isMuted ? kSoundOffText : kSoundOnText);
}

Engine::SettingsStore& PausePanel::Store() const {
  return _settingsStore ? *_settingsStore : Engine::SettingsStore::Shared();
}

void PausePanel::OnLevelBegun() {
  _isPlaying = true;
}
void PausePanel::OnGameFinished(bool, int) {
  _isPlaying = false;
}

void PausePanel::OnPauseClick() {
  if (_isPaused) return;
  _isPaused = true;
  if (_animator) {
    // A Hide not yet consumed could close the panel just opened.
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
  // Losing focus while already paused changes nothing, because OnPauseClick returns early.
  if (!hasFocus && _isPlaying) OnPauseClick();
}

}  // namespace UI
