/*
 * Halts the monster by resetting its agent's path, then reports it as staying.
 */
#include "game/Participants/Monsters/MonsterMovement.h"

#include "engine/Navigation/NavMeshAgent.h"

namespace Participants::Monsters {

void MonsterMovement::Stop() {
  if (_agent && _agent->IsActiveAndEnabled()) _agent->ResetPath();
  OnStaying();
}

}  // namespace Participants::Monsters
