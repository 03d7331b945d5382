/*
 * Fills in and opens the panel when the level's Finished event is raised. OnGameFinished sets the
 * text and picture, then enables the animator. The "OnShowed" message later arrives through
 * HandleMessage, starts the rays and switches the animator off again.
 */
#include "game/UI/FinishPanel/FinishPanel.h"

#include <stdexcept>
#include <string>

#include "engine/Animation/Animator.h"
#include "engine/Core/Log.h"
#include "engine/UI/Image.h"
#include "engine/UI/Text.h"
#include "game/General/LevelConditionController.h"
#include "game/General/PlaceLabel.h"
#include "game/General/SoundCues.h"
#include "game/UI/FinishPanel/RaysRotator.h"

namespace UI::FinishPanel {

void FinishPanel::Start() {
  if (_level) _level->Finished.Subscribe(this, &FinishPanel::OnGameFinished);
}

void FinishPanel::OnGameFinished(bool hasWin, int place) {
  // Only the first result counts; a later Finished no longer reaches this panel.
  if (_level) _level->Finished.Unsubscribe(this, &FinishPanel::OnGameFinished);
  General::SoundCues::Play(GetScene(), hasWin ? General::SoundCue::Win : General::SoundCue::Loss);
  // A bad place must not tear through the level's Finished and skip its other listeners (the
  // camera, the pause button); the panel just stays hidden.
  try {
    // Runs before the animator is enabled, so the panel does not open with unset values.
    SetValues(place);
  } catch (const std::out_of_range& e) {
    Engine::Log::Error(std::string("finish panel: ") + e.what() + " " + std::to_string(place));
    return;
  }
  if (_animator) _animator->SetEnabled(true);
}

void FinishPanel::SetValues(int place) {
  // Guards the sprite index below, where places 1 to 4 map to 0 to 3, and throws before the text
  // or picture is touched.
  if (place < 1 || place > 4) throw std::out_of_range(kInvalidPlaceMessage);
  if (_resultText) _resultText->SetText("YOU ARE " + std::string(General::PlaceLabel(place)) + "!");
  if (_resultImage) _resultImage->SetSprite(_resultSprites[size_t(place - 1)]);
}

void FinishPanel::OnShowed() {
  if (_raysRotator) _raysRotator->Enable();
  // A disabled animator keeps its play head, so the panel holds the pose it has reached.
  if (_animator) _animator->SetEnabled(false);
}

bool FinishPanel::HandleMessage(std::string_view name) {
  if (name == "OnShowed") {
    OnShowed();
    return true;
  }
  // Tells the caller that the name was not handled here.
  return false;
}

}  // namespace UI::FinishPanel
