#pragma once
// Back to the middle of the monster's area, after it came near an edge. (The bots have a state of
// this name of their own; it is unrelated.)
#include "engine/Core/Event.h"
#include "engine/Core/Routine.h"
#include "engine/Math/Vec.h"
#include "game/Participants/Monsters/States/MonsterState.h"

namespace Participants::Monsters::States {

class ToCenterState final : public MonsterState {
 public:
  // Raised once per Enter, from the arrival check (a frame routine on the mover), when the
  // monster is within 1 m of the centre. Handlers may switch the state.
  Engine::Event<> Reached;

  // The centre's height is forced to 0: every maze floor lies there, and the arrival test is
  // three-dimensional.
  void Init(Engine::Vec3 center, MonsterMovement* movement);

  // Heads for the centre and starts the arrival check; the first check runs on the next frame.
  void Enter() override;
  void Exit() override;
  std::string_view Name() const override { return "Participants::Monsters::States::ToCenterState"; }

  Engine::Vec3 Center() const { return _center; }

  // Squared metres within which the monster counts as back.
  static constexpr float kReachSqrDistance = 1.0f;

 private:
  Engine::Routine ReachChecking();

  Engine::Vec3 _center{0.0f};
  Engine::RoutineHandle _reachChecking;
};

}  // namespace Participants::Monsters::States
