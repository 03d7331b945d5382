/*
 * Gives the states a shared exit that halts the mover, if any.
 */
#include "game/Participants/Monsters/States/MonsterState.h"

#include "game/Participants/Monsters/MonsterMovement.h"

namespace Participants::Monsters::States {

void MonsterState::Exit() {
  if (_movement) _movement->Stop();
}

}  // namespace Participants::Monsters::States
