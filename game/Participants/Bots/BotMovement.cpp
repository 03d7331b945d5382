/*
 * Both halts clear the path only on an enabled agent; Stun skips OnStaying, so the animator is not
 * told to go idle.
 */
#include "game/Participants/Bots/BotMovement.h"

#include "engine/Navigation/NavMeshAgent.h"

namespace Participants::Bots {

int BotMovement::AgentMask() const {
  return _agent ? _agent->AreaMask() : Engine::NavMeshAgent::kAllAreas;
}

void BotMovement::Stop() {
  if (_agent && _agent->IsActiveAndEnabled()) _agent->ResetPath();
  OnStaying();
}

void BotMovement::Stun() {
  if (_agent && _agent->IsActiveAndEnabled()) _agent->ResetPath();
}

}  // namespace Participants::Bots
