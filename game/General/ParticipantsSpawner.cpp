/*
 * Fills the first maze with the player and one bot per listed team, each on its own randomly drawn
 * start point. Spawn checks its needs before creating anything, then initialises each participant
 * and registers it with the maze; Begin later sets them all going. The player is spawned first, so
 * it heads the participant list and takes the first random draw.
 */
#include "game/General/ParticipantsSpawner.h"

#include <stdexcept>
#include <string>

#include "engine/Core/Scene.h"
#include "game/General/CameraController.h"
#include "game/General/ColorManager.h"
#include "game/General/LevelData.h"
#include "game/Mazes/Maze.h"
#include "game/Participants/Bots/Bot.h"
#include "game/Participants/Player/Player.h"

namespace General {

void ParticipantsSpawner::Spawn(Mazes::Maze& startMaze, const LevelData& data) {
  _startMaze = &startMaze;
  _spawnPoints = startMaze.Points();
  _participants = {};
  // One point for the player plus one per bot: three bots need four points. This also guarantees
  // that GetSpawnPoint never draws from an empty list.
  if (_spawnPoints.size() < 1 + _botsTeams.size())
    throw std::logic_error("the first maze has " + std::to_string(_spawnPoints.size()) +
                           " start points for " + std::to_string(1 + _botsTeams.size()) +
                           " participants");
  if (!_colorManager || !_playerPrefab || (!_botsTeams.empty() && !_botPrefab))
    throw std::logic_error("the participants spawner is missing an authored reference");

  Engine::Scene& scene = GetScene();
  Engine::Transform& playerPoint = GetSpawnPoint();
  _player = &scene.Spawn<Participants::Player::Player>(*_playerPrefab, playerPoint.Position(),
                                                       Engine::QuatIdentity());
  _player->Init(Team::PlayerTeam, _colorManager->GetStickmanColors(Team::PlayerTeam),
                _startPriority);
  // Each participant gets a priority of its own: starting at 10, the player has 10 and the bots
  // 11, 12 and so on.
  ++_startPriority;
  _participants.push_back(_player);
  startMaze.AddNewParticipant(*_player);
  if (_cameraController) _cameraController->Init(*_player);

  for (Team team : _botsTeams) {
    Engine::Transform& point = GetSpawnPoint();
    auto& bot =
        scene.Spawn<Participants::Bots::Bot>(*_botPrefab, point.Position(), Engine::QuatIdentity());
    bot.Init(team, _colorManager->GetStickmanColors(team), _startPriority, data);
    ++_startPriority;
    startMaze.AddNewParticipant(bot);
    _participants.push_back(&bot);
  }
}

// The drawn point is removed so that no two participants share it. The pointer is copied out
// before the erase, so the returned reference does not depend on the list.
Engine::Transform& ParticipantsSpawner::GetSpawnPoint() {
  const size_t index = size_t(GetRandom().Range(0, int(_spawnPoints.size())));
  Engine::Transform* point = _spawnPoints[index];
  _spawnPoints.erase(_spawnPoints.begin() + std::ptrdiff_t(index));
  return *point;
}

void ParticipantsSpawner::Begin() {
  for (Participants::Participant* participant : _participants) participant->Begin();
}

}  // namespace General
