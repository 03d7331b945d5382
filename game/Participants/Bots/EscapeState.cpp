#include "game/Participants/Bots/EscapeState.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/Core/Scene.h"
#include "engine/Math/InsertionSort.h"
#include "engine/Navigation/NavMeshHit.h"
#include "engine/Navigation/NavigationSystem.h"
#include "engine/Physics/Collider.h"
#include "engine/Physics/PhysicsWorld.h"
#include "game/Participants/Bots/BotMovement.h"
#include "game/Participants/Player/Player.h"

namespace Participants::Bots {

namespace {

// A zero or non-finite vector has no direction; the caller picks its own fallback.
bool TryNormalise(Engine::Vec3 v, Engine::Vec3& out) {
  const float length = glm::length(v);
  if (!(length > 1e-6f) || !std::isfinite(length)) return false;
  out = v / length;
  return true;
}

float SquaredFloorDistance(Engine::Vec3 a, Engine::Vec3 b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return dx * dx + dz * dz;
}

// A flight run shorter than this leaves the bot where the monster will find it.
constexpr float kCorneredMetres = 2.0f;

// Running into the player stuns a bot and costs it crystals. A standing player in the way of
// every flight from a monster by a pay point stunned one bot on each pass, for good; a run whose
// straight line passes this close to the player is taken only when nothing else is left.
constexpr float kPlayerClearanceMetres = 1.5f;
constexpr float kPastThePlayerShare = 0.01f;

float SquaredFloorDistanceToRun(Engine::Vec3 point, Engine::Vec3 from, Engine::Vec3 to) {
  const float rx = to.x - from.x;
  const float rz = to.z - from.z;
  const float length2 = rx * rx + rz * rz;
  float t = 0.0f;
  if (length2 > 1e-12f) t = ((point.x - from.x) * rx + (point.z - from.z) * rz) / length2;
  t = std::clamp(t, 0.0f, 1.0f);
  return SquaredFloorDistance(point, {from.x + t * rx, 0.0f, from.z + t * rz});
}

// Where the player stands, when there is one in play to run into. The scene search walks every
// object of the level (thousands, the player among the last made), so the player found is kept
// until it is destroyed; a level has one.
bool TryFindPlayer(Engine::Scene& scene, Engine::WeakRef<Player::Player>& known, Engine::Vec3& at) {
  const Player::Player* player = known.Get();
  if (!player) {
    Player::Player* found = scene.FindComponent<Player::Player>();
    known.Reset(found);
    player = found;
  }
  if (!player || !player->IsActiveAndEnabled()) return false;
  at = player->GetTransform().Position();
  return true;
}

bool RunPassesPlayer(bool hasPlayer, Engine::Vec3 player, Engine::Vec3 from, Engine::Vec3 to) {
  return hasPlayer && SquaredFloorDistanceToRun(player, from, to) <
                          kPlayerClearanceMetres * kPlayerClearanceMetres;
}

}  // namespace

void EscapeState::Init(BotMovement& movement) {
  BotState::Init(movement);
  // Sized once: the search runs during play and must not allocate.
  _walls.assign(kMaxWalls, nullptr);
}

void EscapeState::Enter() {
  _isHided = false;
  _movement->Reached.Subscribe(this, &EscapeState::OnPointReached);
  SetEscapePoint();
}

void EscapeState::Exit() {
  BotState::Exit();
  _movement->Reached.Unsubscribe(this, &EscapeState::OnPointReached);
}

void EscapeState::OnPointReached() {
  SetEscapePoint();
}

void EscapeState::FleeOn() {
  _isHided = true;
  SetEscapePoint();
}

void EscapeState::SetEscapePoint() {
  if (!_movement->IsActive()) return;
  Engine::Vec3 point;
  if (_isHided) {
    point = GetPoint();
  } else {
    _isHided = true;
    if (!TryFindHidePosition(point)) point = GetPoint();
  }
  _movement->MoveTo(point);
}

Engine::Vec3 EscapeState::GetPoint() const {
  const Engine::Transform& self = _movement->GetTransform();
  const Engine::Vec3 position = self.Position();
  if (!_monster) return position;
  Engine::Vec3 away;
  // A monster standing exactly on the bot gives no direction: run the way the bot faces.
  if (!TryNormalise(position - _monster->Position(), away) && !TryNormalise(self.Forward(), away))
    return position;
  const Engine::Vec3 straight = position + away * _escapeRadius;
  const auto* navigation = _movement->GetScene().FindSystem<Engine::NavigationSystem>();
  if (!navigation) return straight;

  // Straight away often ends at a wall a metre or two off, and the bot stood there until the
  // monster reached it. Fan out around the straight line and take the run along the floor
  // that ends farthest from the monster; straight away wins ties, so open floor flees as
  // before. Directions more than a right angle off would lead past the monster.
  const int mask = _movement->AgentMask();
  const Engine::Vec3 monster = _monster->Position();
  Engine::Vec3 player{0.0f};
  const bool hasPlayer = TryFindPlayer(_movement->GetScene(), _player, player);
  Engine::Vec3 best = straight;
  float bestScore = -1.0f;
  static constexpr float kAngles[] = {0.0f,     0.5236f, -0.5236f, 1.0472f,
                                      -1.0472f, 1.5708f, -1.5708f};
  for (const float angle : kAngles) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const Engine::Vec3 direction{away.x * c - away.z * s, 0.0f, away.x * s + away.z * c};
    const Engine::Vec3 target = position + direction * _escapeRadius;
    Engine::NavMeshHit hit;
    const Engine::Vec3 end =
        navigation->Raycast(position, target, hit, mask) && hit.Hit ? hit.Position : target;
    const float dx = end.x - monster.x;
    const float dz = end.z - monster.z;
    const float score =
        (dx * dx + dz * dz) *
        (RunPassesPlayer(hasPlayer, player, position, end) ? kPastThePlayerShare : 1.0f);
    // A clearly better run only: equal runs keep the earlier, straighter direction.
    if (score > bestScore * 1.05f) {
      bestScore = score;
      best = end;
    }
  }
  // Cornered: every way from the monster ends within a step. Standing there waited for the
  // monster; the longest run in any direction, even one passing it, gets the bot out.
  const float dxBest = best.x - position.x;
  const float dzBest = best.z - position.z;
  if (dxBest * dxBest + dzBest * dzBest >= kCorneredMetres * kCorneredMetres) return best;
  float longest = -1.0f;
  for (int step = 0; step < 12; ++step) {
    const float angle = float(step) * 0.5236f;
    const Engine::Vec3 direction{away.x * std::cos(angle) - away.z * std::sin(angle), 0.0f,
                                 away.x * std::sin(angle) + away.z * std::cos(angle)};
    Engine::NavMeshHit hit;
    const Engine::Vec3 target = position + direction * _escapeRadius;
    const Engine::Vec3 end =
        navigation->Raycast(position, target, hit, mask) && hit.Hit ? hit.Position : target;
    const float dx = end.x - position.x;
    const float dz = end.z - position.z;
    if (dx * dx + dz * dz > longest) {
      longest = dx * dx + dz * dz;
      best = end;
    }
  }
  return best;
}

bool EscapeState::TryFindHidePosition(Engine::Vec3& position) {
  Engine::Scene& scene = _movement->GetScene();
  auto* physics = scene.FindSystem<Engine::PhysicsWorld>();
  auto* navigation = scene.FindSystem<Engine::NavigationSystem>();
  if (!physics || !navigation || !_monster || _walls.empty()) return false;
  const Engine::Vec3 bot = _movement->GetTransform().Position();
  const size_t count =
      physics->OverlapSphere(bot, _wallRadius, std::span<Engine::Collider*>(_walls), _wallMask);

  auto distance = [bot](const Engine::Collider* c) {
    const Engine::Vec3 d = c->GetTransform().Position() - bot;
    return glm::dot(d, d);
  };
  Engine::InsertionSort(_walls.begin(), _walls.begin() + std::ptrdiff_t(count),
                        [&distance](const Engine::Collider* a, const Engine::Collider* b) {
                          return distance(a) < distance(b);
                        });

  const int mask = _movement->AgentMask();
  const Engine::Vec3 monster = _monster->Position();
  const float botToMonster = SquaredFloorDistance(bot, monster);
  Engine::Vec3 player{0.0f};
  const bool hasPlayer = TryFindPlayer(scene, _player, player);
  for (size_t i = 0; i < count; ++i) {
    const Engine::Collider* wall = _walls[i];
    const Engine::Vec3 wallPosition = wall->GetTransform().Position();
    Engine::NavMeshHit foot;
    if (!navigation->SamplePosition(wallPosition, foot, WallDistance, mask)) continue;
    // The edge point is used whether or not an edge was found (the query then gives the foot).
    Engine::NavMeshHit edge;
    navigation->FindClosestEdge(foot.Position, edge, mask);
    Engine::Vec3 towardsMonster;
    if (!TryNormalise(monster - edge.Position, towardsMonster)) continue;
    Engine::NavMeshHit hide;
    if (navigation->SamplePosition(wallPosition - 2.0f * towardsMonster, hide, 2.0f, mask)) {
      // A wall on the monster's side hides nothing: the way behind it runs past the monster,
      // and bots were caught on their way there.
      if (SquaredFloorDistance(hide.Position, monster) <= botToMonster) continue;
      if (RunPassesPlayer(hasPlayer, player, bot, hide.Position)) continue;
      position = hide.Position;
      return true;
    }
  }
  return false;
}

}  // namespace Participants::Bots
