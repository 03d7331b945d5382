/*
 * Builds the label string once and gives it to the main text and each echo, skipping null ones.
 */
#include "game/UI/LevelCounter.h"

#include <string>

#include "engine/UI/Text.h"

namespace UI {

void LevelCounter::Init(int level) {
  _level = level;
  const std::string text = "LEVEL " + std::to_string(level);
  if (_levelText) _levelText->SetText(text);
  for (Engine::Text* echo : _echoTexts)
    if (echo) echo->SetText(text);
}

}  // namespace UI
