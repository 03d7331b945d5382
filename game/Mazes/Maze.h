#pragma once
// One stage of the course. Ties the stage together at run time: spawns its monsters, prices its
// portals, registers whoever enters, starts the monsters on the first arrival, opens the bots'
// portals once the player has left and stops the monsters once every team has left.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Core/Component.h"

namespace Engine {
class Transform;
}
namespace Mazes::Crystals {
class CrystalManager;
}
namespace Mazes::Portals {
class Portal;
class RespawnManager;
}  // namespace Mazes::Portals
namespace Participants {
class Participant;
}
namespace Participants::Monsters {
class Monster;
}

namespace Mazes {

class MonsterSpawner;

class Maze final : public Engine::Component {
 public:
  const std::vector<Portals::Portal*>& Portals() const { return _portals; }
  const std::vector<Engine::Transform*>& Points() const;
  const std::vector<Participants::Monsters::Monster*>& Monsters() const { return _monsters; }

  void Init(int32_t portalCost, bool hasTwoMonsters, MonsterSpawner& spawner);
  void SetPreviousPortals(const std::vector<Portals::Portal*>& portals);
  // A participant whose team has no portal here cannot be registered: it is refused with an
  // error in the log and the maze is left as it was.
  void AddNewParticipant(Participants::Participant& participant);
  void Begin();

  // Authoring.
  void SetParticipantBeginDelay(float seconds) { _participantBeginDelay = seconds; }
  void SetMonsterSpawnPoint(Engine::Transform* point) { _monsterSpawnPoint = point; }
  void SetMonsterSpawnPoints(std::array<Engine::Transform*, 2> points) {
    _monsterSpawnPoints = points;
  }
  void SetPortals(std::vector<Portals::Portal*> portals) { _portals = std::move(portals); }

  bool HandleMessage(std::string_view name) override;

 private:
  void Finish();
  void WarpBots();
  void OnPortalDeactivated(Portals::Portal& portal);
  void OnPreviousPortalDeactivated(Portals::Portal& portal);

  float _participantBeginDelay = 0.5f;
  Engine::Transform* _monsterSpawnPoint = nullptr;
  std::array<Engine::Transform*, 2> _monsterSpawnPoints{};
  std::vector<Portals::Portal*> _portals;
  int32_t _activatedPortals = 0;
  Crystals::CrystalManager* _crystalManager = nullptr;
  Portals::RespawnManager* _respawnManager = nullptr;
  std::vector<Portals::Portal*> _previousPortals;
  std::vector<Participants::Monsters::Monster*> _monsters;
};

}  // namespace Mazes
