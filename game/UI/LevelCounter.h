#pragma once
#include <string>

#include "engine/Core/Component.h"
#include "engine/UI/Text.h"

namespace UI {

// The level label.
class LevelCounter final : public Engine::Component {
 public:
  void Init(int level) {
    if (_levelText) _levelText->SetText("LEVEL " + std::to_string(level));
  }

  // Authoring.
  void SetLevelText(Engine::Text* text) { _levelText = text; }

 private:
  Engine::Text* _levelText = nullptr;
};

}  // namespace UI
