#pragma once
// Runs the start-up of a level in its fixed order: the level number, the label, the whole
// course, the progress bar; then, when the level begins, the first maze and the participants.
#include "engine/Core/Component.h"

namespace Mazes {
class Maze;
class MazeCreator;
}  // namespace Mazes
namespace UI {
class LevelCounter;
class ProgressBar;
}  // namespace UI

namespace General {

class EnvironmentColorSetter;
class LevelConditionController;
class ParticipantsSpawner;

class StartGameController final : public Engine::Component {
 public:
  void SetStartMaze(Mazes::Maze* maze) { _startMaze = maze; }
  Mazes::Maze* StartMaze() const { return _startMaze; }

  // Authoring.
  void SetLevel(LevelConditionController* level) { _level = level; }
  void SetParticipantsSpawner(ParticipantsSpawner* spawner) { _participantsSpawner = spawner; }
  void SetMazeCreator(Mazes::MazeCreator* creator) { _mazeCreator = creator; }
  void SetColorSetter(EnvironmentColorSetter* setter) { _colorSetter = setter; }
  void SetLevelCounter(UI::LevelCounter* counter) { _levelCounter = counter; }
  void SetProgressBar(UI::ProgressBar* bar) { _progressBar = bar; }

  void Awake() override;
  void Start() override;

 private:
  void OnLevelBegun();

  LevelConditionController* _level = nullptr;
  ParticipantsSpawner* _participantsSpawner = nullptr;
  Mazes::MazeCreator* _mazeCreator = nullptr;
  EnvironmentColorSetter* _colorSetter = nullptr;
  UI::LevelCounter* _levelCounter = nullptr;
  UI::ProgressBar* _progressBar = nullptr;
  Mazes::Maze* _startMaze = nullptr;
};

}  // namespace General
