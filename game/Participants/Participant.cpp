#include "game/Participants/Participant.h"

#include <stdexcept>

#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Physics/Collider.h"

namespace Participants {

Participant::~Participant() = default;

void Participant::Init(General::Team team, const General::StickmanColors& /*colors*/,
                       int agentPriority) {
  if (auto* agent = GetComponent<Engine::NavMeshAgent>()) agent->SetAvoidancePriority(agentPriority);
  _team = team;
  _isDead = false;
}

void Participant::InitMaze(Mazes::Crystals::CrystalManager& crystals,
                           const std::vector<Monsters::Monster*>& monsters,
                           Mazes::Portals::Portal& portal) {
  MazeInited.Raise(crystals, monsters, portal);
}

void Participant::Begin() { StartRoutine(Immortality()); }

void Participant::WarpTo(Engine::Vec3 position) {
  PlaceAt(position);
  Warped.Raise(*this);
  StartRoutine(Immortality());
}

void Participant::Die() {
  if (_isImmortal) return;
  if (_collider) _collider->SetEnabled(false);
  _isDead = true;
  Died.Raise(*this);
}

void Participant::Respawn(Engine::Vec3 position) {
  if (_collider) _collider->SetEnabled(true);
  _isDead = false;
  PlaceAt(position);
  StartRoutine(Immortality());
  Respawned.Raise();
}

void Participant::Finish(int place) {
  if (place < 1 || place > 4) throw std::out_of_range("Invalid place number");
  Finished.Raise(*this);
}

Engine::Routine Participant::Immortality() {
  _isImmortal = true;
  co_await Engine::Seconds{_immortalDelay};
  _isImmortal = false;
}

void Participant::PlaceAt(Engine::Vec3 position) {
  auto* agent = GetComponent<Engine::NavMeshAgent>();
  if (agent && agent->IsActiveAndEnabled() && agent->Warp(position)) return;
  GetTransform().SetPosition(position);
}

}  // namespace Participants
