/*
 * Drives a maze through the Deactivated events of two portal sets, its own and those of the maze
 * before it. Init must come first: it looks up the managers and fills the monster list that
 * registration uses, and SetPreviousPortals passes the respawn manager on. The first previous
 * portal to shut schedules Begin, while each own portal that shuts moves a counter towards Finish.
 */
#include "game/Mazes/Maze.h"

#include <string>

#include "engine/Core/Log.h"
#include "game/Mazes/Crystals/CrystalManager.h"
#include "game/Mazes/MonsterSpawner.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Mazes/Portals/RespawnManager.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Participant.h"

namespace Mazes {

namespace {
// Gives Points a lasting object to refer to while no respawn manager has been looked up.
const std::vector<Engine::Transform*> kNoPoints;
}

const std::vector<Engine::Transform*>& Maze::Points() const {
  return _respawnManager ? _respawnManager->RespawnPoints() : kNoPoints;
}

void Maze::Init(int32_t portalCost, bool hasTwoMonsters, MonsterSpawner& spawner) {
  _crystalManager = GetComponent<Crystals::CrystalManager>();
  _respawnManager = GetComponent<Portals::RespawnManager>();
  // Subscribing during Init puts this maze ahead of the next maze or the finish, which link to
  // these portals later.
  for (Portals::Portal* portal : _portals)
    portal->Deactivated.Subscribe(this, &Maze::OnPortalDeactivated);
  if (hasTwoMonsters) {
    for (Engine::Transform* point : _monsterSpawnPoints)
      _monsters.push_back(&spawner.Spawn(*point));
  } else {
    _monsters.push_back(&spawner.Spawn(*_monsterSpawnPoint));
  }
  for (Portals::Portal* portal : _portals) portal->SetCost(portalCost);
}

void Maze::SetPreviousPortals(const std::vector<Portals::Portal*>& portals) {
  _previousPortals = portals;
  for (Portals::Portal* portal : _previousPortals) {
    portal->SetNextMaze(this);
    portal->SetPointHolder(_respawnManager);
    portal->Deactivated.Subscribe(this, &Maze::OnPreviousPortalDeactivated);
  }
}

void Maze::AddNewParticipant(Participants::Participant& participant) {
  Portals::Portal* own = nullptr;
  // The search precedes every registration, so a refusal leaves no manager or monster knowing the
  // participant.
  for (Portals::Portal* portal : _portals) {
    if (portal->Team() == participant.Team()) {
      own = portal;
      break;
    }
  }
  if (!own) {
    Engine::Log::Error("maze '" + GetGameObject().Name() + "' has no portal for team " +
                       std::to_string(General::TeamIndex(participant.Team())) + "; participant '" +
                       participant.GetGameObject().Name() + "' not registered");
    return;
  }
  _respawnManager->AddParticipant(participant);
  _crystalManager->AddParticipant(participant);
  for (Participants::Monsters::Monster* monster : _monsters) monster->AddParticipant(participant);
  participant.InitMaze(*_crystalManager, _monsters, *own);
}

void Maze::Begin() {
  for (Participants::Monsters::Monster* monster : _monsters) monster->Fall();
}

bool Maze::HandleMessage(std::string_view name) {
  if (name != "Begin") return false;
  Begin();
  return true;
}

void Maze::OnPreviousPortalDeactivated(Portals::Portal& /*portal*/) {
  // Dropping all these subscriptions at the first arrival keeps later arrivals from scheduling
  // Begin again.
  for (Portals::Portal* portal : _previousPortals)
    portal->Deactivated.Unsubscribe(this, &Maze::OnPreviousPortalDeactivated);
  Invoke("Begin", _participantBeginDelay);
}

void Maze::OnPortalDeactivated(Portals::Portal& portal) {
  portal.Deactivated.Unsubscribe(this, &Maze::OnPortalDeactivated);
  ++_activatedPortals;
  if (portal.Team() == General::Team::PlayerTeam) WarpBots();
  // With three portals, the third one to shut brings the counter to 3 and stops the monsters.
  if (_activatedPortals == int32_t(_portals.size())) Finish();
}

void Maze::WarpBots() {
  // The player's own portal is in this list too, but it was marked disabled before raising its
  // event, so ForceActivate returns early for it.
  for (Portals::Portal* portal : _portals) portal->ForceActivate();
}

void Maze::Finish() {
  for (Participants::Monsters::Monster* monster : _monsters) monster->Finish();
}

}  // namespace Mazes
