#pragma once
// Movement of computer-driven bodies (bots, monsters): sends the agent to a destination, watches
// for arrival and reports it once, and picks random nearby destinations.
//
// Callbacks, in order: OnEnable subscribes the mover to its own Enabled/Disabled (OnDisable
// removes them); Start makes it active. Enabled makes it active again; Disabled stops the arrival
// check, drops the path while the agent still runs, and makes it inactive. Subclasses that
// override OnEnable, OnDisable or Start call these first.
//
// Reached is raised on the main thread from the routine pass of a frame, once per destination,
// never for one replaced by a newer MoveTo or dropped by Disable; handlers may change the world,
// including a new MoveTo. Arrival does not raise Staying.
#include <cstdint>

#include "engine/Core/Random.h"
#include "engine/Core/Routine.h"
#include "game/Participants/MovementController.h"

namespace Participants {

class AiMovement : public MovementController {
 public:
  Engine::Event<> Reached;

  // Walkers in later mazes first hear of Reached when their maze begins, in play.
  AiMovement() { Reached.Prepare(); }

  // True from the first frame and after Enable, false after Disable. MoveTo does not test it:
  // callers do.
  bool IsActive() const { return _isActive; }

  // Replaces any previous destination and its arrival check, then raises Moving.
  void MoveTo(Engine::Vec3 position);
  // A destination in the square ring |x|, |z| in [radius/2, radius) around the present position;
  // not tested against the mesh, the agent goes as near as the mesh allows.
  // [Units: metres; Limits: radius >= 0]
  void MoveToRandomPositionInRadius(float radius);

  // The offset MoveToRandomPositionInRadius aims at, drawn from the generator every mover shares.
  static Engine::Vec3 GetOffset(float radius);
  // Tests seed the shared generator to repeat a walk; the game leaves it clock-seeded.
  static void SeedRandom(uint64_t seed);

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void SetDestination(Engine::Vec3 position);
  Engine::Routine CheckDestinationRoutine();
  void OnEnabled();
  void OnDisabled();
  static Engine::SystemRandom& Random();

  Engine::RoutineHandle _checkDestinationRoutine;
  bool _isActive = false;
};

}  // namespace Participants
