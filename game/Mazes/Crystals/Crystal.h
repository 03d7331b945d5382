#pragma once
// A pooled crystal lying in a maze, picked up by any participant that touches it.
#include <cstddef>

#include "engine/Core/Event.h"
#include "engine/Math/Vec.h"
#include "game/Pooling/PoolObject.h"

namespace Engine {
class ParticleSystem;
}

namespace Mazes::Crystals {

class Crystal : public Pooling::PoolObject {
 public:
  // Raised by Take with the crystal's world position, while the crystal is still active and in
  // place; it goes back to its pool right after the last subscriber returns. Subscribers may
  // unsubscribe themselves (the crystal field and a bot heading for the crystal both do).
  Engine::Event<Engine::Vec3, Crystal&> Taken;

  // A pooled crystal is made at load; its watchers come in play. A bot keeps watching each
  // crystal it once aimed at until someone takes it, so one crystal may gather a few watches
  // from every bot besides the field's own.
  static constexpr size_t kTakenRoom = 16;
  Crystal() { Taken.Prepare(kTakenRoom); }

  // The crystal is picked up; called by the collector right after it counted the crystal.
  virtual void Take() = 0;

  // Authoring: the sparkle shown while the crystal lies in the maze.
  void SetParticles(Engine::ParticleSystem* particles) { _particles = particles; }

 protected:
  void EnableParticles();
  // Stops the sparkle, raises Taken, then returns the crystal to its pool.
  void OnTaken();

 private:
  Engine::ParticleSystem* _particles = nullptr;
};

}  // namespace Mazes::Crystals
