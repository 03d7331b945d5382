#pragma once
// How a monster walks: it sends its navigation agent to destinations, reports arrival, and halts
// on command. The behaviour states drive it and start their own routines on it, so stopping the
// brain's routines never touches them.
//
// This mover carries the computer-driven movement that bots share (destinations, the arrival
// check, random nearby points) until that common base lands with the participants' movement;
// then it derives from it and keeps only Stop.
//
// Events, all raised on the main thread, handlers may change the world:
//   Moving    each time a destination is set (MoveTo, MoveToRandomPositionInRadius)
//   Staying   each time Stop clears the path
//   Reached   once per destination, when the agent has arrived (never for a replaced one)
//   Enabled   at the end of Enable, after the agent runs again
//   Disabled  at the start of Disable, while the agent still runs
#include "engine/Core/Component.h"
#include "engine/Core/Event.h"
#include "engine/Core/Random.h"
#include "engine/Math/Vec.h"

namespace Engine {
class NavMeshAgent;
}

namespace Participants::Monsters {

class MonsterMovement final : public Engine::Component {
 public:
  Engine::Event<> Moving;
  Engine::Event<> Staying;
  Engine::Event<> Enabled;
  Engine::Event<> Disabled;
  Engine::Event<> Reached;

  // True from the first frame and after Enable, false after Disable. MoveTo does not test it.
  bool IsActive() const { return _isActive; }

  // [Limits: 0..99, clamped by the agent]
  void SetPriority(int agentPriority);
  // Navigation speed, metres per second. [Limits: >= 0]
  void SetSpeed(float speed);
  void WarpTo(Engine::Vec3 position);
  void Enable();
  void Disable();

  // Replaces any previous destination and its arrival check.
  void MoveTo(Engine::Vec3 position);
  // A destination in the square ring |x|, |z| in [radius/2, radius) around the present position;
  // it is not tested against the navigation mesh, the agent goes as near as the mesh allows.
  // [Limits: radius >= 0, metres]
  void MoveToRandomPositionInRadius(float radius);
  // Clears the path (the monster halts where it is), then raises Staying.
  void Stop();

  // Null when the object has no agent; the mover then raises its events but moves nothing.
  Engine::NavMeshAgent* Agent() const { return _agent; }

  // The offset MoveToRandomPositionInRadius aims at, drawn from the movers' shared generator.
  static Engine::Vec3 GetOffset(float radius);
  // Tests seed the shared generator to repeat a walk.
  static void SeedRandom(uint64_t seed);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void SetDestination(Engine::Vec3 position);
  Engine::Routine CheckDestinationRoutine();
  void OnEnabled();
  void OnDisabled();
  static Engine::SystemRandom& Random();

  Engine::NavMeshAgent* _agent = nullptr;
  Engine::RoutineHandle _checkDestinationRoutine;
  bool _isActive = false;
};

}  // namespace Participants::Monsters
