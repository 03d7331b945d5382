/*
 * Passes speed, priority, warps and the on/off switch to one navigation agent, and raises the
 * events that listeners and subclasses rely on.
 */
#include "game/Participants/MovementController.h"

#include "engine/Core/Transform.h"
#include "engine/Navigation/NavMeshAgent.h"

namespace Participants {

void MovementController::Awake() {
  // An agent authored before Awake is kept; the lookup only fills a null one.
  if (!_agent) _agent = GetComponent<Engine::NavMeshAgent>();
}

void MovementController::SetPriority(int agentPriority) {
  if (_agent) _agent->SetAvoidancePriority(agentPriority);
}

void MovementController::SetSpeed(float speed) {
  if (_agent) _agent->SetSpeed(speed);
}

void MovementController::WarpTo(Engine::Vec3 position) {
  if (_agent && _agent->Warp(position)) return;
  GetTransform().SetPosition(position);
}

void MovementController::Enable() {
  if (_agent) {
    _agent->SetEnabled(true);
    // The old path goes before the stop flag is cleared, so the body does not set off towards a
    // destination from before it was disabled.
    _agent->ResetPath();
    _agent->SetIsStopped(false);
  }
  Enabled.Raise();
}

void MovementController::Disable() {
  Disabled.Raise();
  if (_agent) {
    _agent->SetIsStopped(true);
    _agent->SetEnabled(false);
  }
}

void MovementController::OnMoving() {
  Moving.Raise();
}

void MovementController::OnStaying() {
  Staying.Raise();
}

}  // namespace Participants
