#pragma once
// The one way the game moves a body on the navigation mesh: switches movement on and off, sets
// speed and avoidance priority, warps, and tells listeners when the body starts moving or stops.
// The player's steering, the bots' and the monsters' movers derive from it.
//
// Events, all raised on the main thread; handlers may change the world:
//   Moving    the body started moving or got a new destination (raised by the subclasses)
//   Staying   the body was told to stop (raised by the subclasses)
//   Enabled   last step of Enable, after the agent runs again
//   Disabled  first step of Disable, while the agent still runs
#include "engine/Core/Component.h"
#include "engine/Core/Event.h"
#include "engine/Math/Vec.h"

namespace Engine {
class NavMeshAgent;
}

namespace Participants {

class MovementController : public Engine::Component {
 public:
  Engine::Event<> Moving;
  Engine::Event<> Staying;
  Engine::Event<> Enabled;
  Engine::Event<> Disabled;

  // [Limits: 0..99, lower is more important; clamped by the agent]
  void SetPriority(int agentPriority);
  // [Units: metres per second; Limits: >= 0]
  void SetSpeed(float speed);
  // Stands the body at `position` at once, without a path. Where the agent cannot be placed
  // (no navigation mesh near the point, or no agent) the object itself is placed there.
  void WarpTo(Engine::Vec3 position);
  // Agent on, path dropped, stop flag cleared, then Enabled.
  void Enable();
  // Disabled, then stop flag set and agent off.
  void Disable();

  // The agent this controller drives; the one on the same object unless authored otherwise.
  // Null when the object has none: the controller then raises its events but moves nothing.
  Engine::NavMeshAgent* Agent() const { return _agent; }
  // Authoring.
  void SetAgent(Engine::NavMeshAgent* agent) { _agent = agent; }

  // Subclasses overriding Awake call this first.
  void Awake() override;

 protected:
  void OnMoving();
  void OnStaying();

  Engine::NavMeshAgent* _agent = nullptr;
};

}  // namespace Participants
