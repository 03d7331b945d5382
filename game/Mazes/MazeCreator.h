#pragma once
// Builds the whole course at the start of a level: a chain of mazes along +z drawn without
// repeats, each priced and given its monsters, linked portal to maze, the finish behind the last
// one, the navigation mesh over all of it, and the participants in the first maze.
#include <cstdint>
#include <vector>

#include "engine/Core/Component.h"
#include "game/General/LevelData.h"

namespace Engine {
class NavMeshSurface;
class Random;
class Template;
}  // namespace Engine
namespace General {
class Finish;
class ParticipantsSpawner;
class StartGameController;
}  // namespace General
namespace Mazes::Portals {
class Portal;
}

namespace Mazes {

class Maze;
class MonsterSpawner;

class MazeCreator final : public Engine::Component {
 public:
  // The player's portal of every maze, in chain order; a new list per Create.
  std::vector<Portals::Portal*> PlayerPortals;

  // `level` is the level number minus 1. Throws std::invalid_argument when the chosen
  // configuration breaks an authored limit: before anything is spawned for the limits the data
  // shows, as soon as a maze is spawned for one that lacks a player portal. The content checker
  // reports all of these when the content loads, so a shipped level never gets here.
  void Create(int32_t level);

  const General::LevelData& Data() const { return _data; }
  const std::vector<Maze*>& Mazes() const { return _mazes; }

  // Authoring.
  void SetStep(float metres) { _step = metres; }
  void SetLevelDatas(std::vector<General::LevelData> datas) { _levelDatas = std::move(datas); }
  void SetFinish(General::Finish* finish) { _finish = finish; }
  void SetMazePrefabs(std::vector<const Engine::Template*> prefabs) {
    _mazePrefabs = std::move(prefabs);
  }
  void SetNavigationSurfaces(std::vector<Engine::NavMeshSurface*> surfaces) {
    _navigationSurfaces = std::move(surfaces);
  }
  void SetMonsterSpawner(MonsterSpawner* spawner) { _monsterSpawner = spawner; }
  void SetStartGameController(General::StartGameController* controller) {
    _startGameController = controller;
  }
  void SetParticipantsSpawner(General::ParticipantsSpawner* spawner) {
    _participantsSpawner = spawner;
  }

 private:
  static const Engine::Template* GetRandomMaze(std::vector<const Engine::Template*>& list,
                                               Engine::Random& random);
  Maze& SpawnMaze(const Engine::Template& tmpl, Engine::Vec3 position,
                  const General::PortalData& entry);
  void AddPlayerPortal(const Maze& maze);
  void CheckLimits(size_t level) const;

  float _step = 50.0f;
  std::vector<General::LevelData> _levelDatas;
  General::Finish* _finish = nullptr;
  std::vector<const Engine::Template*> _mazePrefabs;
  std::vector<Engine::NavMeshSurface*> _navigationSurfaces;
  MonsterSpawner* _monsterSpawner = nullptr;
  General::StartGameController* _startGameController = nullptr;
  General::ParticipantsSpawner* _participantsSpawner = nullptr;
  General::LevelData _data;
  std::vector<Maze*> _mazes;
};

}  // namespace Mazes
