/*
 * Splits a level's start-up in two: Awake and Start prepare the level, then its Begun event sets
 * the start maze and the participants going.
 */
#include "game/General/StartGameController.h"

#include "engine/Core/Scene.h"
#include "game/General/EnvironmentColorSetter.h"
#include "game/General/LevelConditionController.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Participants/ParticipantAnimator.h"
#include "game/UI/LevelCounter.h"
#include "game/UI/ProgressBar.h"

namespace General {

void StartGameController::Awake() {
  _level->Begun.Subscribe(this, &StartGameController::OnLevelBegun);
  if (_colorSetter) _colorSetter->Init();
  GetScene().System<Participants::FinishCelebrations>().Refresh();
}

void StartGameController::Start() {
  _level->Init();
  if (_levelCounter) _levelCounter->Init(_level->Number());
  // Create receives one less than the number given to the level counter, so level 1 passes 0.
  _mazeCreator->Create(_level->Number() - 1);
  if (_progressBar) _progressBar->Init();
}

void StartGameController::OnLevelBegun() {
  // Unsubscribing makes this one-shot: a second Begun would otherwise begin the maze and
  // participants again.
  _level->Begun.Unsubscribe(this, &StartGameController::OnLevelBegun);
  if (_startMaze) _startMaze->Begin();
  if (_participantsSpawner) _participantsSpawner->Begin();
}

}  // namespace General
