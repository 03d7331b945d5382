#pragma once
// Spawns the player and the bots on random start points of the first maze, in their team
// colours, registers them there, and begins them all when the level begins.
#include <vector>

#include "engine/Core/Component.h"
#include "game/General/Team.h"

namespace Engine {
class Template;
class Transform;
}  // namespace Engine
namespace Mazes {
class Maze;
}
namespace Participants {
class Participant;
}
namespace Participants::Player {
class Player;
}

namespace General {

class CameraController;
class ColorManager;
class LevelData;

class ParticipantsSpawner final : public Engine::Component {
 public:
  // Throws std::logic_error when the first maze has fewer start points than participants, before
  // anyone is spawned (the content checker rules this out for shipped content).
  void Spawn(Mazes::Maze& startMaze, const LevelData& data);
  void Begin();

  // The player first, then the bots in the order of their teams.
  const std::vector<Participants::Participant*>& Participants() const { return _participants; }
  Participants::Player::Player* Player() const { return _player; }

  // Authoring.
  void SetPlayerPrefab(const Engine::Template* prefab) { _playerPrefab = prefab; }
  void SetBotPrefab(const Engine::Template* prefab) { _botPrefab = prefab; }
  void SetBotsTeams(std::vector<Team> teams) { _botsTeams = std::move(teams); }
  void SetCameraController(CameraController* camera) { _cameraController = camera; }
  void SetColorManager(ColorManager* colors) { _colorManager = colors; }
  void SetStartPriority(int priority) { _startPriority = priority; }

 private:
  Engine::Transform& GetSpawnPoint();

  const Engine::Template* _playerPrefab = nullptr;
  const Engine::Template* _botPrefab = nullptr;
  std::vector<Team> _botsTeams;
  CameraController* _cameraController = nullptr;
  ColorManager* _colorManager = nullptr;
  int _startPriority = 50;
  Participants::Player::Player* _player = nullptr;
  Mazes::Maze* _startMaze = nullptr;
  std::vector<Engine::Transform*> _spawnPoints;
  std::vector<Participants::Participant*> _participants;
};

}  // namespace General
