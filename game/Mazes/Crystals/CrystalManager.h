#pragma once
// Keeps a maze stocked with crystals. The level spine needs it to know who is in the maze; the
// filling of points, replacements and adopted drops arrive with the crystal field.
#include <vector>

#include "engine/Core/Component.h"

namespace Engine {
class Transform;
}
namespace Participants {
class Participant;
}

namespace Mazes::Crystals {

class CrystalManager final : public Engine::Component {
 public:
  void AddParticipant(Participants::Participant& participant);

  // Authoring.
  void SetPoints(std::vector<Engine::Transform*> points) { _points = std::move(points); }
  void SetFillingPercent(float share) { _fillingPercent = share; }
  void SetSpawnDelays(float minSeconds, float maxSeconds) {
    _minSpawnDelay = minSeconds;
    _maxSpawnDelay = maxSeconds;
  }
  const std::vector<Engine::Transform*>& Points() const { return _points; }
  float FillingPercent() const { return _fillingPercent; }

 private:
  void OnParticipantWarped(Participants::Participant& participant);

  float _fillingPercent = 0.8f;
  float _minSpawnDelay = 3.0f;
  float _maxSpawnDelay = 5.0f;
  std::vector<Engine::Transform*> _points;
};

}  // namespace Mazes::Crystals
