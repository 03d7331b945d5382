#include "game/Participants/Bots/BotVision.h"

#include <algorithm>

#include "engine/Core/Scene.h"
#include "engine/Math/InsertionSort.h"
#include "engine/Physics/PhysicsWorld.h"
#include "engine/Physics/RaycastHit.h"
#include "game/Mazes/Crystals/Crystal.h"
#include "game/Mazes/Crystals/CrystalManager.h"
#include "game/Participants/Monsters/Monster.h"

namespace Participants::Bots {

namespace {

float SquaredDistance(Engine::Vec3 a, Engine::Vec3 b) {
  const Engine::Vec3 d = b - a;
  return glm::dot(d, d);
}

}  // namespace

void BotVision::Awake() {
  // Made here, at load, for the largest maze a chain may hold, so entering a later maze with
  // more crystals or monsters than the first finds the room ready.
  _candidates.reserve(kCandidatesAtLoad);
  _monsters.reserve(kMonstersAtLoad);
  _monsters.clear();
  _isMonsterSeen = false;
  _nearestSeen = nullptr;
  _nearestSeenDistance = std::numeric_limits<float>::infinity();
  SetEnabled(false);
}

void BotVision::SetEnable(bool isEnabled) {
  SetEnabled(isEnabled);
  if (isEnabled) return;
  // A scan that no longer runs must not keep a bot fleeing from where a monster once stood.
  _nearestSeen = nullptr;
  _nearestSeenDistance = std::numeric_limits<float>::infinity();
}

void BotVision::IniMazeData(Mazes::Crystals::CrystalManager& crystals,
                            const std::vector<Monsters::Monster*>& monsters) {
  _crystals = &crystals;
  // Room for every crystal the field keeps room for (its points and the drops lying on it), so
  // the searches during play do not grow the list.
  _candidates.reserve(std::max(crystals.Points().size(), crystals.Crystals().capacity()));
  _monsters.clear();
  _nearestSeen = nullptr;
  _nearestSeenDistance = std::numeric_limits<float>::infinity();
  for (Monsters::Monster* monster : monsters)
    if (monster) _monsters.push_back(&monster->GetTransform());
}

bool BotVision::TryFindNearestCrystal(Mazes::Crystals::Crystal* lastTarget,
                                      Mazes::Crystals::Crystal*& found) {
  found = nullptr;
  if (!_crystals) return false;
  const Engine::Vec3 position = GetTransform().Position();
  const float radius2 = _crystalDetectRadius * _crystalDetectRadius;
  _candidates.clear();
  for (Mazes::Crystals::Crystal* crystal : _crystals->Crystals()) {
    if (crystal == lastTarget) continue;
    if (SquaredDistance(position, crystal->GetTransform().Position()) <= radius2)
      _candidates.push_back(crystal);
  }
  if (_candidates.empty()) return false;

  // Equal distances keep the field's order.
  Engine::InsertionSort(
      _candidates.begin(), _candidates.end(),
      [position](const Mazes::Crystals::Crystal* a, const Mazes::Crystals::Crystal* b) {
        return SquaredDistance(position, a->GetTransform().Position()) <
               SquaredDistance(position, b->GetTransform().Position());
      });

  found = _candidates.front();
  const auto* physics = GetScene().FindSystem<Engine::PhysicsWorld>();
  // The nearest crystal in sight that no monster stands close to; failing that, the nearest in
  // sight. Crystals by a monster's feet drew the bots into its cone again and again: they were
  // caught several times a maze while the player, who picks round them, almost never was.
  Mazes::Crystals::Crystal* inSight = nullptr;
  for (Mazes::Crystals::Crystal* crystal : _candidates) {
    Engine::RaycastHit hit;
    if (physics && physics->Linecast(position, crystal->GetTransform().Position(), hit, _wallMask))
      continue;
    if (!inSight) inSight = crystal;
    if (!NearAMonster(crystal->GetTransform().Position())) {
      found = crystal;
      return true;
    }
  }
  if (inSight) found = inSight;
  return true;
}

bool BotVision::NearAMonster(Engine::Vec3 point) const {
  const float clearance = _monsterDetectRadius * kCrystalClearanceShare;
  for (const Engine::Transform* monster : _monsters) {
    // Along the floor: a monster waiting above its point to drop in counts where it will land.
    const Engine::Vec3 at = monster->Position();
    const float dx = at.x - point.x;
    const float dz = at.z - point.z;
    if (dx * dx + dz * dz < clearance * clearance) return true;
  }
  return false;
}

void BotVision::Update() {
  const auto* physics = GetScene().FindSystem<Engine::PhysicsWorld>();
  const Engine::Vec3 position = GetTransform().Position();
  Engine::Transform* nearest = nullptr;
  float nearestDistance = 0.0f;
  for (Engine::Transform* monster : _monsters) {
    const Engine::Vec3 toMonster = monster->Position() + Engine::Vec3{0.0f, 1.0f, 0.0f} - position;
    const float distance = glm::length(toMonster);
    if (!(distance <= _monsterDetectRadius)) continue;
    if (nearest && distance >= nearestDistance) continue;
    if (physics && distance > 0.0f) {
      Engine::RaycastHit hit;
      if (physics->Raycast(position, toMonster / distance, _monsterDetectRadius, hit, _wallMask,
                           Engine::QueryTriggers::Collide))
        continue;
    }
    nearest = monster;
    nearestDistance = distance;
  }
  _nearestSeen = nearest;
  _nearestSeenDistance = nearest ? nearestDistance : std::numeric_limits<float>::infinity();
  if (nearest && !_isMonsterSeen) {
    _isMonsterSeen = true;
    MonsterSeen.Raise(*nearest);
  } else if (!nearest && _isMonsterSeen) {
    _isMonsterSeen = false;
    MonsterLost.Raise();
  }
}

}  // namespace Participants::Bots
