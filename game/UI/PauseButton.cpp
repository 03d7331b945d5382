/*
 * Passes the level's Begun and Finished events on to the animator as triggers; without a level it
 * subscribes to nothing.
 */
#include "game/UI/PauseButton.h"

#include "engine/Animation/Animator.h"
#include "game/General/LevelConditionController.h"

namespace UI {

void PauseButton::Awake() {
  if (!_level) return;
  _level->Begun.Subscribe(this, &PauseButton::OnLevelBegun);
  _level->Finished.Subscribe(this, &PauseButton::OnGameFinished);
}

void PauseButton::OnLevelBegun() {
  if (_animator) _animator->SetTrigger("Show");
}

void PauseButton::OnGameFinished(bool, int) {
  if (!_animator) return;
  // A Show still pending could otherwise play after Hide.
  _animator->ResetTrigger("Show");
  _animator->SetTrigger("Hide");
}

}  // namespace UI
