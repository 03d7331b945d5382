/*
 * Takes a racer through its life by switching its collider, model and movement together, and
 * raises an event at each turn so that other components can follow. Begin, WarpTo and Respawn
 * start the Immortality routine, whose flag makes Die return early. Component pointers are checked
 * before use, so a template may lack some of them.
 */
#include "game/Participants/Participant.h"

#include "engine/Core/Transform.h"
#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Physics/Collider.h"
#include "engine/Render/SkinnedModelRenderer.h"
#include "game/General/SoundCues.h"
#include "game/General/StickmanColors.h"
#include "game/Participants/CrystalCollector.h"
#include "game/Participants/FootprintController.h"
#include "game/Participants/MovementController.h"

namespace Participants {

Participant::~Participant() = default;

void Participant::Init(General::Team team, const General::StickmanColors& colors,
                       int agentPriority) {
  _movementController = GetComponent<Participants::MovementController>();
  if (_movementController) {
    _movementController->SetPriority(agentPriority);
  } else if (auto* agent = GetComponent<Engine::NavMeshAgent>()) {
    // Without a controller the priority goes straight to the agent, so such a template still takes
    // part in avoidance ordering.
    agent->SetAvoidancePriority(agentPriority);
  }
  _team = team;
  _isDead = false;
  if (_collector) _collector->SetTeam(team);
  if (_skinnedModel) _skinnedModel->SetSharedMaterial(colors.Stickman());
  if (_footprintController) _footprintController->SetColor(colors.FootPrint());
  _spawnEffect.SetColors(colors);
  _dieEffect.SetColors(colors);
  // Played after both SetColors calls, so the burst starts in the team's colours.
  _spawnEffect.Play();
}

void Participant::InitMaze(Mazes::Crystals::CrystalManager& crystals,
                           const std::vector<Monsters::Monster*>& monsters,
                           Mazes::Portals::Portal& portal) {
  if (_collector) _collector->SetPortal(&portal);
  MazeInited.Raise(crystals, monsters, portal);
}

void Participant::Begin() {
  StartRoutine(Immortality());
}

void Participant::WarpTo(Engine::Vec3 position) {
  PlaceAt(position);
  Warped.Raise(*this);
  StartRoutine(Immortality());
}

void Participant::Die() {
  if (_isImmortal) return;
  if (_collider) _collider->SetEnabled(false);
  _isDead = true;
  if (_skinnedModel) _skinnedModel->Hide();
  _dieEffect.Play();
  General::SoundCues::PlayFor(GetScene(), General::SoundCue::Death, _team);
  // Disable raises the controller's Disabled first, so its listeners run before those of Died.
  if (_movementController) _movementController->Disable();
  Died.Raise(*this);
}

void Participant::Respawn(Engine::Vec3 position) {
  if (_collider) _collider->SetEnabled(true);
  _isDead = false;
  if (_skinnedModel) _skinnedModel->Show();
  _spawnEffect.Play();
  // The body is placed while movement is still off from Die; if the agent refuses the warp, the
  // transform is set instead. Enable then starts the agent without its old path.
  PlaceAt(position);
  if (_movementController) _movementController->Enable();
  StartRoutine(Immortality());
  Respawned.Raise();
}

void Participant::Finish(int place) {
  // Show comes first because an invalid place throws there, before the count is reset or Finished
  // is raised.
  _finishBanner.Show(place);
  if (_collector) _collector->ResetCount();
  Finished.Raise(*this);
}

// The flag stays set across the suspension: with a delay of 1.5, a Die one second after the start
// is ignored.
Engine::Routine Participant::Immortality() {
  _isImmortal = true;
  co_await Engine::Seconds{_immortalDelay};
  _isImmortal = false;
}

void Participant::PlaceAt(Engine::Vec3 position) {
  if (_movementController) {
    _movementController->WarpTo(position);
    return;
  }
  auto* agent = GetComponent<Engine::NavMeshAgent>();
  // Warp is tried only on an active, enabled agent; if that is not so, or Warp fails, the
  // transform is written directly.
  if (agent && agent->IsActiveAndEnabled() && agent->Warp(position)) return;
  GetTransform().SetPosition(position);
}

}  // namespace Participants
