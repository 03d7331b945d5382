#include "game/UI/ProgressBar.h"

#include "engine/Core/Log.h"
#include "game/General/LevelConditionController.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Mazes/Portals/Portal.h"

namespace UI {

void ProgressBar::Init() {
  Engine::Log::Info("Start progress bar creating");
  if (_level) _level->Begun.Subscribe(this, &ProgressBar::OnLevelBegun);
  if (_mazeCreator) {
    for (Mazes::Portals::Portal* portal : _mazeCreator->PlayerPortals)
      portal->Deactivated.Subscribe(this, &ProgressBar::OnPortalDeactivated);
    _cellCount = int(_mazeCreator->PlayerPortals.size());
  }
  Engine::Log::Info("Stop progress bar creating");
}

void ProgressBar::OnLevelBegun() {
  if (_level) _level->Begun.Unsubscribe(this, &ProgressBar::OnLevelBegun);
}

void ProgressBar::OnPortalDeactivated(Mazes::Portals::Portal& portal) {
  portal.Deactivated.Unsubscribe(this, &ProgressBar::OnPortalDeactivated);
  ++_progress;
}

}  // namespace UI
