#pragma once
// How far the player has come: one cell per maze, lit as the player's portals close. The cells
// themselves arrive with the interface screens; the bar already counts the closed portals.
#include <vector>

#include "engine/Core/Component.h"

namespace General {
class LevelConditionController;
}
namespace Mazes {
class MazeCreator;
}
namespace Mazes::Portals {
class Portal;
}

namespace UI {

class ProgressBar final : public Engine::Component {
 public:
  void Init();
  int Progress() const { return _progress; }
  int CellCount() const { return _cellCount; }

  // Authoring.
  void SetMazeCreator(Mazes::MazeCreator* creator) { _mazeCreator = creator; }
  void SetLevel(General::LevelConditionController* level) { _level = level; }
  void SetCellsMargin(float margin) { _cellsMargin = margin; }

 private:
  void OnLevelBegun();
  void OnPortalDeactivated(Mazes::Portals::Portal& portal);

  float _cellsMargin = 100.0f;
  Mazes::MazeCreator* _mazeCreator = nullptr;
  General::LevelConditionController* _level = nullptr;
  int _progress = 0;
  int _cellCount = 0;
};

}  // namespace UI
