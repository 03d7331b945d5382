/*
 * Brings dead participants back after a delay and chooses where they stand. A participant is
 * tracked from AddParticipant until it warps; each Died in between starts a Respawn routine, which
 * waits and then asks GetPoint for a position. The tracked list also decides which points count as
 * blocked.
 */
#include "game/Mazes/Portals/RespawnManager.h"

#include <algorithm>
#include <limits>

#include "engine/Core/Log.h"
#include "engine/Core/Random.h"
#include "engine/Core/Transform.h"
#include "game/Participants/Participant.h"

namespace Mazes::Portals {

void RespawnManager::Start() {
  // The wait is fixed here: a SetRespawnDelay after Start no longer changes it.
  _delay = Engine::Seconds{_respawnDelay};
  // The player and up to three bots arrive in play.
  _participants.reserve(4);
}

// Call once per stay: a second call would list the participant twice, and a warp erases one entry
// only.
void RespawnManager::AddParticipant(Participants::Participant& participant) {
  _participants.push_back(&participant);
  participant.Died.Subscribe(this, &RespawnManager::OnParticipantDied);
  participant.Warped.Subscribe(this, &RespawnManager::OnParticipantWarped);
}

void RespawnManager::OnParticipantDied(Participants::Participant& participant) {
  StartRoutine(Respawn(participant));
}

Engine::Routine RespawnManager::Respawn(Participants::Participant& participant) {
  co_await _delay;
  // Chosen after the wait, so it reflects where the others stand at the moment of return.
  const Engine::Vec3 position = GetPoint(participant);
  participant.Respawn(position);
}

void RespawnManager::OnParticipantWarped(Participants::Participant& participant) {
  participant.Died.Unsubscribe(this, &RespawnManager::OnParticipantDied);
  participant.Warped.Unsubscribe(this, &RespawnManager::OnParticipantWarped);
  auto it = std::find(_participants.begin(), _participants.end(), &participant);
  if (it != _participants.end()) _participants.erase(it);
}

Engine::Vec3 RespawnManager::GetPoint(Participants::Participant& participant) {
  if (_respawnPoints.empty()) {
    Engine::Log::Error("maze '" + GetGameObject().Name() + "' has no respawn points");
    return GetTransform().Position();
  }
  // With every point blocked the draws could not succeed, so they are skipped.
  bool anyFree = false;
  for (const Engine::Transform* point : _respawnPoints)
    anyFree = anyFree || !CheckForAvailable(*point, participant);
  if (anyFree) {
    Engine::Random& random = GetRandom();
    // Bounded because draws may repeat: with one free point in eight, an even draw misses 32 times
    // running in about 1.4% of cases.
    for (int draw = 0; draw < kMaxDraws; ++draw) {
      const Engine::Transform& point =
          *_respawnPoints[size_t(random.Range(0, int(_respawnPoints.size())))];
      if (!CheckForAvailable(point, participant)) return point.Position();
    }
  }
  return FarthestPoint(participant);
}

// True means blocked: another tracked participant is within the distance, the limit itself
// included. The dead stay tracked, so they block too.
bool RespawnManager::CheckForAvailable(const Engine::Transform& point,
                                       const Participants::Participant& participant) const {
  const Engine::Vec3 p = point.Position();
  for (const Participants::Participant* other : _participants) {
    if (other == &participant) continue;
    if (glm::distance(other->GetTransform().Position(), p) <= _distanceToParticipants) return true;
  }
  return false;
}

Engine::Vec3 RespawnManager::FarthestPoint(const Participants::Participant& participant) const {
  const Engine::Transform* best = _respawnPoints.front();
  // Below any real distance, so the first point is taken even with someone standing on it. If
  // nobody else is tracked, each point scores infinity and the first one stays.
  float bestDistance = -1.0f;
  for (const Engine::Transform* point : _respawnPoints) {
    float nearest = std::numeric_limits<float>::infinity();
    for (const Participants::Participant* other : _participants)
      if (other != &participant)
        nearest =
            std::min(nearest, glm::distance(other->GetTransform().Position(), point->Position()));
    if (nearest > bestDistance) {
      bestDistance = nearest;
      best = point;
    }
  }
  return best->Position();
}

}  // namespace Mazes::Portals
