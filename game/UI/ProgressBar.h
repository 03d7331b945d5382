#pragma once
// How far the player has come: one cell per maze in a row centred on the bar, `_cellsMargin`
// apart, lit from left to right as the player's portals close. Built once by the level start-up
// right after the maze chain (Init); its show animation plays when the level begins.
//
// Subscriptions are one-shot: Begun is dropped after it plays the show animation, and each
// portal's Deactivated after it lit a cell, so no portal lights two.
#include <vector>

#include "engine/Core/Component.h"

namespace Engine {
class ClipPlayer;
class Template;
}  // namespace Engine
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

class ProgressCell;

class ProgressBar final : public Engine::Component {
 public:
  // Needs MazeCreator.PlayerPortals filled. Call once.
  void Init();
  int Progress() const { return _progress; }
  int CellCount() const { return int(_cells.size()); }
  const std::vector<ProgressCell*>& Cells() const { return _cells; }

  // Authoring. [Limits: margin in interface units, finite]
  void SetMazeCreator(Mazes::MazeCreator* creator) { _mazeCreator = creator; }
  void SetLevel(General::LevelConditionController* level) { _level = level; }
  void SetCellsMargin(float margin) { _cellsMargin = margin; }
  // Root class ProgressCell.
  void SetCellPrefab(const Engine::Template* prefab) { _cellPrefab = prefab; }

 private:
  void OnLevelBegun();
  void OnPortalDeactivated(Mazes::Portals::Portal& portal);

  float _cellsMargin = 100.0f;
  Mazes::MazeCreator* _mazeCreator = nullptr;
  const Engine::Template* _cellPrefab = nullptr;
  General::LevelConditionController* _level = nullptr;
  int _progress = 0;
  Engine::ClipPlayer* _showAnimation = nullptr;
  std::vector<ProgressCell*> _cells;
};

}  // namespace UI
