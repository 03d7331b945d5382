#pragma once
// The level label: "LEVEL " and the number, set once by the level start-up. Echo labels (the
// finish panel's heading) read the same so the played level stays visible after the finish.
#include <vector>

#include "engine/Core/Component.h"

namespace Engine {
class Text;
}

namespace UI {

class LevelCounter final : public Engine::Component {
 public:
  void Init(int level);
  // The number last shown; 0 before Init.
  int Level() const { return _level; }

  // Authoring.
  void SetLevelText(Engine::Text* text) { _levelText = text; }
  void SetEchoTexts(std::vector<Engine::Text*> texts) { _echoTexts = std::move(texts); }

 private:
  Engine::Text* _levelText = nullptr;
  std::vector<Engine::Text*> _echoTexts;
  int _level = 0;
};

}  // namespace UI
