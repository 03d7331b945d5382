/*
 * Builds a level in one pass of Create: pick and check a configuration, spawn and link the mazes,
 * then attach the finish, build navigation and spawn the participants. Each maze is initialised as
 * it spawns and only then linked to the portals of the one before. The chosen configuration stays
 * in a member that the checks, the spawning and the participants' spawner all read.
 */
#include "game/Mazes/MazeCreator.h"

#include <stdexcept>
#include <string>

#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Navigation/NavMeshSurface.h"
#include "game/General/Finish.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/General/StartGameController.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/Portals/Portal.h"

namespace Mazes {

// Takes the drawn entry out of the caller's list, which must not be empty. A template authored
// twice can still be drawn twice.
const Engine::Template* MazeCreator::GetRandomMaze(std::vector<const Engine::Template*>& list,
                                                   Engine::Random& random) {
  const size_t index = size_t(random.Range(0, int(list.size())));
  const Engine::Template* chosen = list[index];
  list.erase(list.begin() + std::ptrdiff_t(index));
  return chosen;
}

void MazeCreator::CheckLimits(size_t level) const {
  const std::string which = "level configuration " + std::to_string(level + 1);
  if (_levelDatas.empty()) throw std::invalid_argument("no level configurations are authored");
  // Ruling out counts below 1 first means the casts to size_t below never turn a negative count
  // into a huge one.
  if (_data.MazeCount() < 1) throw std::invalid_argument(which + " has a maze count below 1");
  if (size_t(_data.MazeCount()) > _mazePrefabs.size())
    throw std::invalid_argument(which + " needs " + std::to_string(_data.MazeCount()) +
                                " maze templates, " + std::to_string(_mazePrefabs.size()) +
                                " are authored");
  if (_data.PortalDatas().size() < size_t(_data.MazeCount()))
    throw std::invalid_argument(which + " has fewer portal entries than mazes");
  if (!_monsterSpawner || !_finish || !_participantsSpawner)
    throw std::invalid_argument("the maze creator is missing an authored reference");
}

void MazeCreator::Create(int32_t level) {
  Engine::Log::Info("Start mazes creating");
  // This call throws at its first test; without it, size() - 1 below would wrap around on an empty
  // list.
  if (_levelDatas.empty()) CheckLimits(0);
  // A negative index cannot come from a level number counted from 1, but a damaged number must
  // not index before the first configuration.
  const size_t index = level < 0                             ? 0
                       : size_t(level) >= _levelDatas.size() ? _levelDatas.size() - 1
                                                             : size_t(level);
  // With three configurations, level 5 gives index 2 and level -1 gives index 0. The copy must
  // precede CheckLimits, which reads it.
  _data = _levelDatas[index];
  CheckLimits(index);

  PlayerPortals = {};
  _mazes.clear();
  Engine::Vec3 position{0.0f};
  // Drawing from a copy leaves the authored templates complete for another Create.
  std::vector<const Engine::Template*> working = _mazePrefabs;
  Engine::Random& random = GetRandom();

  Maze* startMaze = &SpawnMaze(*GetRandomMaze(working, random), position, _data.PortalDatas()[0]);
  AddPlayerPortal(*startMaze);
  Maze* last = startMaze;
  for (int32_t i = 1; i < _data.MazeCount(); ++i) {
    Maze* previous = last;
    const Engine::Template* chosen = GetRandomMaze(working, random);
    // With the default step of 50, three mazes stand at z 0, 50 and 100, and the finish is given
    // 150.
    position.z += _step;
    last = &SpawnMaze(*chosen, position, _data.PortalDatas()[size_t(i)]);
    last->SetPreviousPortals(previous->Portals());
    AddPlayerPortal(*last);
  }
  // No maze follows the last one, so its portals land participants at the finish.
  for (Portals::Portal* portal : last->Portals()) portal->SetPointHolder(_finish);
  _finish->Init(last->Portals(),
                Engine::Vec3{0.0f, 0.0f, last->GetTransform().Position().z + _step});
  // Built after the loop so that the mesh can take in every maze.
  for (Engine::NavMeshSurface* surface : _navigationSurfaces) surface->BuildNavMesh();
  if (_startGameController) _startGameController->SetStartMaze(startMaze);
  _participantsSpawner->Spawn(*startMaze, _data);
  Engine::Log::Info("Stop mazes creating");
}

Maze& MazeCreator::SpawnMaze(const Engine::Template& tmpl, Engine::Vec3 position,
                             const General::PortalData& entry) {
  Maze& maze = GetScene().Spawn<Maze>(tmpl, position, Engine::QuatIdentity());
  // Init has to run before the maze is linked, because linking hands out the respawn manager it
  // looks up.
  maze.Init(entry.PortalCost(), entry.HasTwoMonsters(), *_monsterSpawner);
  _mazes.push_back(&maze);
  return maze;
}

void MazeCreator::AddPlayerPortal(const Maze& maze) {
  for (Portals::Portal* portal : maze.Portals()) {
    if (portal->Team() == General::Team::PlayerTeam) {
      PlayerPortals.push_back(portal);
      return;
    }
  }
  throw std::invalid_argument("maze template '" + maze.GetGameObject().Name() +
                              "' has no portal of the player's team");
}

}  // namespace Mazes
