#pragma once
// The monster's brain. It listens to the vision and to the return-to-centre state and switches
// between wandering, attention, hunting and the walk back to the centre, one current in a state
// machine (Engine::StateMachine: when Enter and Exit run); every switch, once the new state is
// entered, sets the mover's speed and tints the cone with the new state's colour. Timed transitions
// are routines of the brain; the states' own routines run on the mover and are not affected when
// the brain cancels its own.
//
// Lifecycle:
//   Awake     finds the MonsterMovement on this object, takes the present position as Center and
//             initialises the four states.
//   OnEnable  subscribes to the vision's TargetFound, TargetLost, TargetDied, TargetWarped (the
//             same handler as TargetDied) and EdgeReached, and to the centre state's Reached;
//             OnDisable removes exactly those.
//   Begin     (from Monster::Begin) enables sight, fades the cone in and starts wandering.
//   Stop      (when the maze is finished) ends everything for good.
// Handlers run synchronously inside the vision's events (its physics-step check, its edge trigger,
// a participant's death or warp) or inside the centre state's arrival check.
#include <string_view>

#include "engine/Core/Component.h"
#include "engine/Core/StateMachine.h"
#include "engine/Math/Vec.h"
#include "game/Participants/Monsters/States/AttentionState.h"
#include "game/Participants/Monsters/States/HuntingState.h"
#include "game/Participants/Monsters/States/ToCenterState.h"
#include "game/Participants/Monsters/States/WalkingState.h"

namespace Participants {
class Participant;
}
namespace ViewFields {
class MonsterVision;
class ViewFieldRenderer;
}  // namespace ViewFields

namespace Participants::Monsters {

class MonsterMovement;

class MonsterAi final : public Engine::Component {
 public:
  // Where the monster stood when it was created: its spawn point.
  Engine::Vec3 Center() const { return _center; }
  // Between Begin and Stop.
  bool IsActing() const { return _isActing; }
  // The state entered last; null before Begin. After Stop, the state it stopped in.
  const States::MonsterState* CurrentState() const { return _machine.Current(); }
  bool IsIn(const States::MonsterState& state) const { return _machine.IsIn(state); }
  // The current state's class name with its namespace, empty before Begin. Diagnostic only.
  std::string_view StateName() const { return _machine.CurrentName(); }
  bool IsEdgeReached() const { return _isEdgeReached; }
  bool IsAngry() const { return _isAngry; }

  void Begin();
  // Exits the current state (it stays recorded as current), cancels the brain's routines and
  // deactivates the vision's object. Nothing restarts a stopped brain.
  void Stop();

  // Authoring. The states are values inside the brain; designers set their speeds, tints,
  // radius, finding duration and loss delay through these.
  void SetMonsterVision(ViewFields::MonsterVision* vision) { _monsterVision = vision; }
  void SetViewFieldRenderer(ViewFields::ViewFieldRenderer* renderer) {
    _viewFieldRenderer = renderer;
  }
  States::WalkingState& WalkingState() { return _walkingState; }
  States::AttentionState& AttentionState() { return _attentionState; }
  States::HuntingState& HuntingState() { return _huntingState; }
  States::ToCenterState& ToCenterState() { return _toCenterState; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetState(States::MonsterState& state);
  void SetMovingState();
  void Cancel();

  void OnTargetFound(Participant& target);
  void OnTargetLost();
  void OnTargetDied();
  void OnEdgeReached();
  void OnCenterReached();

  Engine::Routine AttentionToHuntRoutine();
  Engine::Routine HuntToAttentionRoutine();
  Engine::Routine AttentionToCalmRoutine();

  ViewFields::MonsterVision* _monsterVision = nullptr;
  ViewFields::ViewFieldRenderer* _viewFieldRenderer = nullptr;
  States::WalkingState _walkingState;
  States::HuntingState _huntingState;
  States::AttentionState _attentionState;
  States::ToCenterState _toCenterState;
  bool _isEdgeReached = false;
  bool _isAngry = false;
  bool _isActing = false;
  MonsterMovement* _movement = nullptr;
  Engine::StateMachine<States::MonsterState> _machine;
  Engine::Vec3 _center{0.0f};
};

}  // namespace Participants::Monsters
