#pragma once
// What attention and hunting share: while active, the monster heads for its target's position,
// refreshed every 0.1 s of game time, whether or not it still sees the target. The first
// destination is set 0.1 s after Enter, so a state entered and exited within that time sets none.
#include "engine/Core/Routine.h"
#include "game/Participants/Monsters/States/MonsterState.h"

namespace Participants {
class Participant;
}

namespace Participants::Monsters::States {

class FollowingState : public MonsterState {
 public:
  // Starts the following routine on the mover.
  void Enter() override;
  // Halts the monster, then stops the routine.
  void Exit() override;

  // Followed from the next 0.1 s step on. May be null: the monster then keeps its last path.
  void SetTarget(Participant* target) { _target = target; }
  Participant* Target() const { return _target; }

  // Seconds between two destinations.
  static constexpr float kFollowInterval = 0.1f;

 protected:
  FollowingState() = default;

 private:
  Engine::Routine SetPositionRoutine();

  bool _isActive = false;
  Engine::Seconds _delay{0.0f};
  Engine::RoutineHandle _following;
  Participant* _target = nullptr;
};

}  // namespace Participants::Monsters::States
