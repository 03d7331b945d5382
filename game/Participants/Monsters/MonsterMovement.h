#pragma once
// How a monster walks: the computer-driven mover (destinations, the arrival check, random nearby
// points, all shared with the bots) plus the halt that its behaviour states call. The states
// start their own routines on this component, so stopping the brain's routines never touches
// them.
//
// Events (from MovementController and AiMovement), all raised on the main thread, handlers may
// change the world:
//   Moving    each time a destination is set (MoveTo, MoveToRandomPositionInRadius)
//   Staying   each time Stop clears the path
//   Reached   once per destination, when the agent has arrived (never for a replaced one)
//   Enabled   at the end of Enable, after the agent runs again
//   Disabled  at the start of Disable, while the agent still runs
#include "game/Participants/AiMovement.h"

namespace Participants::Monsters {

class MonsterMovement final : public AiMovement {
 public:
  // Clears the path while the agent runs (the monster halts where it is), then raises Staying
  // in every case.
  void Stop();
};

}  // namespace Participants::Monsters
