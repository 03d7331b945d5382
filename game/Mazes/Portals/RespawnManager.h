#pragma once
// The respawn points of one maze: start points in the first maze, landing points for those who
// come through the previous maze's portals, and where the dead come back.
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Core/Routine.h"
#include "game/Mazes/Portals/IPointHolder.h"

namespace Engine {
class Transform;
}

namespace Mazes::Portals {

class RespawnManager final : public Engine::Component, public IPointHolder {
 public:
  // A draw that keeps landing on blocked points gives up after this many and takes the point
  // farthest from everyone instead, so a crowded maze never stalls the frame.
  static constexpr int kMaxDraws = 32;

  const std::vector<Engine::Transform*>& RespawnPoints() const { return _respawnPoints; }

  void AddParticipant(Participants::Participant& participant);
  // A free point drawn from the engine generator as long as one is free; when all are blocked,
  // or kMaxDraws draws found none, the point farthest from the other participants (the first of
  // equals in authored order). Without points, the maze's own position.
  Engine::Vec3 GetPoint(Participants::Participant& participant) override;

  // Authoring.
  void SetRespawnDelay(float seconds) { _respawnDelay = seconds; }
  void SetDistanceToParticipants(float metres) { _distanceToParticipants = metres; }
  void SetRespawnPoints(std::vector<Engine::Transform*> points) {
    _respawnPoints = std::move(points);
  }

  void Start() override;

 private:
  Engine::Routine Respawn(Participants::Participant& participant);
  bool CheckForAvailable(const Engine::Transform& point,
                         const Participants::Participant& participant) const;
  Engine::Vec3 FarthestPoint(const Participants::Participant& participant) const;
  void OnParticipantDied(Participants::Participant& participant);
  void OnParticipantWarped(Participants::Participant& participant);

  float _respawnDelay = 3.0f;
  float _distanceToParticipants = 3.0f;
  std::vector<Engine::Transform*> _respawnPoints;
  Engine::Seconds _delay{3.0f};
  std::vector<Participants::Participant*> _participants;
};

}  // namespace Mazes::Portals
