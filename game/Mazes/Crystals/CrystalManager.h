#pragma once
// A maze's crystal field. On its first frame it fills a share of the maze's crystal points with
// maze crystals; each maze crystal taken is replaced at a random free point after a random delay,
// while its own point becomes free again one second later. It also adopts the crystals that
// participants drop while in this maze, and keeps every crystal lying in the maze in `Crystals`.
//
// Invariant: maze crystals present plus replacements still to come number `MaxCount`. A point is
// free, holds a maze crystal, or waits out its second after its crystal was taken. A replacement
// that finds no free point waits for the next point to be freed instead.
#include <cstdint>
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Core/Random.h"
#include "engine/Core/Routine.h"
#include "engine/Math/Vec.h"

namespace Engine {
class Transform;
}
namespace Participants {
class Participant;
}
namespace Pooling {
class PoolManager;
}

namespace Mazes::Crystals {

class Crystal;
class MazeCrystal;

class CrystalManager final : public Engine::Component {
 public:
  // Seconds a taken maze crystal's point stays closed to replacements.
  static constexpr float kPointFreeingDelay = 1.0f;

  // Every crystal lying in the maze, maze and drop crystals alike, in the order they arrived.
  // A live view: it changes as crystals are placed, thrown and taken.
  const std::vector<Crystal*>& Crystals() const { return _crystals; }
  int32_t MaxCount() const { return _maxCount; }
  size_t FreePointCount() const { return _freePoints.size(); }

  // The participant is now in this maze: its drops land here until it warps on.
  void AddParticipant(Participants::Participant& participant);

  // Authoring.
  void SetPoints(std::vector<Engine::Transform*> points) { _points = std::move(points); }
  // Share of the points that hold a maze crystal. Default 0.8. [Limits: 0..1; above 1 the extra
  // crystals wait for points that never come]
  void SetFillingPercent(float share) { _fillingPercent = share; }
  // The replacement delay is min x ((max - min) x u), u uniform in [0, 1): 0 to 6 s with the
  // defaults 3 and 5.
  void SetSpawnDelays(float minSeconds, float maxSeconds) {
    _minSpawnDelay = minSeconds;
    _maxSpawnDelay = maxSeconds;
  }
  const std::vector<Engine::Transform*>& Points() const { return _points; }
  float FillingPercent() const { return _fillingPercent; }

  void Start() override;

 private:
  void OnParticipantWarped(Participants::Participant& participant);
  void AddDropped(const std::vector<Crystal*>& dropped);
  void OnCrystalTaken(Engine::Vec3 position, Crystal& crystal);
  // Null when no point is free; the caller then counts a waiting replacement.
  MazeCrystal* SpawnCrystal();
  void SpawnOrWait();
  void Watch(Crystal& crystal);
  Engine::Routine SpawnRoutine();
  Engine::Routine AddingPointRoutine(Engine::Transform* point);
  Pooling::PoolManager& Pools();

  float _fillingPercent = 0.8f;
  float _minSpawnDelay = 3.0f;
  float _maxSpawnDelay = 5.0f;
  std::vector<Engine::Transform*> _points;
  int32_t _maxCount = 0;
  Engine::SystemRandom _random;
  Pooling::PoolManager* _poolManager = nullptr;
  std::vector<Engine::Transform*> _freePoints;
  std::vector<Crystal*> _crystals;
  int32_t _waitingSpawns = 0;
};

}  // namespace Mazes::Crystals
