/*
 * Builds a row of cells, one per entry in the maze creator's portal list, and lights the next one
 * whenever a portal reports Deactivated. Init makes the subscriptions and the cells; after that
 * the events drive everything. Cells light by _progress, in order of closing, and not by which
 * portal closed.
 */
#include "game/UI/ProgressBar.h"

#include "engine/Animation/ClipPlayer.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "game/General/LevelConditionController.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/UI/ProgressCell.h"

namespace UI {

void ProgressBar::Init() {
  Engine::Log::Info("Start progress bar creating");
  _showAnimation = GetComponent<Engine::ClipPlayer>();
  if (_level) _level->Begun.Subscribe(this, &ProgressBar::OnLevelBegun);
  size_t count = 0;
  if (_mazeCreator) {
    for (Mazes::Portals::Portal* portal : _mazeCreator->PlayerPortals)
      if (portal) portal->Deactivated.Subscribe(this, &ProgressBar::OnPortalDeactivated);
    count = _mazeCreator->PlayerPortals.size();
  }
  if (_cellPrefab) {
    // Cells sit at whole steps around 0: four give x = -1.5, -0.5, 0.5 and 1.5, or -150 to 150 at
    // a margin of 100. With no portals a is -1, so the loop starts past its end and builds
    // nothing.
    const float a = float(count) - 1.0f;
    for (float x = -a / 2.0f; x <= a / 2.0f; x += 1.0f) {
      Engine::GameObject& cellObject = GetScene().Instantiate(*_cellPrefab, &GetTransform());
      ProgressCell* cell = cellObject.GetComponent<ProgressCell>();
      if (!cell) {
        Engine::Log::Error("progress bar: the cell template '" + _cellPrefab->Name() +
                           "' has no ProgressCell at its root");
        // Removes the unusable object and stops, as the same template would fail again.
        GetScene().Destroy(cellObject);
        break;
      }
      cell->SetPosition({x * _cellsMargin, 0.0f});
      _cells.push_back(cell);
    }
  }
  Engine::Log::Info("Stop progress bar creating");
}

void ProgressBar::OnLevelBegun() {
  if (_showAnimation) _showAnimation->Play();
  if (_level) _level->Begun.Unsubscribe(this, &ProgressBar::OnLevelBegun);
}

void ProgressBar::OnPortalDeactivated(Mazes::Portals::Portal& portal) {
  portal.Deactivated.Unsubscribe(this, &ProgressBar::OnPortalDeactivated);
  // More portals closing than cells can only come from a broken chain; light nothing then.
  if (_progress < int(_cells.size())) _cells[size_t(_progress)]->Activate();
  // Counts even when no cell was lit, so Progress() can exceed CellCount().
  ++_progress;
}

}  // namespace UI
