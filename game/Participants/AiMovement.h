#pragma once
// Movement of computer-driven bodies (bots, monsters): sends the agent to a destination, watches
// for arrival and reports it once, and picks random nearby destinations from its scene's
// WanderRandom.
//
// Callbacks, in order: OnEnable makes the scene's WanderRandom if there is none yet and subscribes
// the mover to its own Enabled/Disabled (OnDisable removes them); Start makes it active. Enabled
// makes it active again; Disabled stops the arrival check, drops the path while the agent still
// runs, and makes it inactive. Subclasses that override OnEnable, OnDisable or Start call these
// first.
//
// Reached is raised on the main thread from the routine pass of a frame, once per destination,
// never for one replaced by a newer MoveTo or dropped by Disable; handlers may change the world,
// including a new MoveTo. Arrival does not raise Staying.
#include <cstdint>

#include "engine/Core/Random.h"
#include "engine/Core/Routine.h"
#include "engine/Core/SceneSystem.h"
#include "game/Participants/MovementController.h"

namespace Participants {

// The wandering generator of one scene: every bot and monster of the scene draws its random
// destinations from it and nothing else does, so neither the level's generator nor the movers of
// another scene shift its sequence. Made on first use: by GameSession, when it is made with a
// seed, before the scene first loads; else, seeded from the clock, by the first mover enabled
// (at scene build, so play never allocates it). Kept across reloads, so a next level goes on
// with the sequence. Main thread.
class WanderRandom final : public Engine::SceneSystem {
 public:
  explicit WanderRandom(Engine::Scene& scene) : SceneSystem(scene) {}

  // Restarts the sequence from a seed (one seed repeats a whole run's wandering).
  void Seed(uint64_t seed) { _random = Engine::SystemRandom(seed); }
  Engine::SystemRandom& Generator() { return _random; }

 private:
  Engine::SystemRandom _random;
};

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

  // The offset MoveToRandomPositionInRadius aims at: four draws from `random` (the scene's
  // WanderRandom in play). [Units: metres; Limits: radius >= 0]
  static Engine::Vec3 GetOffset(Engine::SystemRandom& random, float radius);

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void SetDestination(Engine::Vec3 position);
  Engine::Routine CheckDestinationRoutine();
  void OnEnabled();
  void OnDisabled();

  Engine::RoutineHandle _checkDestinationRoutine;
  bool _isActive = false;
};

}  // namespace Participants
