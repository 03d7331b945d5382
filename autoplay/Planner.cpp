#include "autoplay/Planner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "autoplay/Perception.h"
#include "engine/Core/Scene.h"
#include "engine/Core/Transform.h"
#include "engine/Navigation/NavigationSystem.h"
#include "engine/Physics/Collider.h"
#include "game/Mazes/Crystals/Crystal.h"
#include "game/Mazes/Crystals/CrystalManager.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Mazes/Portals/RespawnManager.h"
#include "game/Participants/CrystalCollector.h"
#include "game/Participants/Player/Player.h"

namespace Autoplay {

namespace {

// Within this of a path corner the next one is aimed at. [metres]
constexpr float kCornerReach = 0.35f;
// Within this of the pay point the player stands and pays. [metres]
constexpr float kPayReach = 0.5f;
// Within this of a crystal the player's collecting volume (0.8 m) meets the crystal's own.
// [metres]
constexpr float kPickReach = 0.9f;
// Steering towards a crystal that gets the player less than kStuckDistance nearer in
// kStuckSeconds means something unseen is in the way: the crystal is left for kStuckBlock.
constexpr double kStuckSeconds = 1.5;
constexpr float kStuckDistance = 0.5f;
constexpr double kStuckBlock = 10.0;

// Crystal choice. Path danger is summed per metre of path and weighed as this many metres of
// walking; a monster near the crystal itself costs extra, since the way back out is as risky.
constexpr float kDangerWeight = 6.0f;
constexpr float kCrowdRadius = 9.0f;     // metres
constexpr float kCrowdWeight = 1.5f;     // metres of walking per metre inside the radius
constexpr float kKeepBonus = 3.0f;       // metres: the crystal already chosen is kept unless
                                         // another is clearly better
constexpr double kReplanSeconds = 0.25;  // how often the choice is reconsidered
constexpr double kBlockSeconds = 2.0;    // a crystal found behind a cone is left this long
constexpr float kSampleSpacing = 1.0f;   // metres between danger samples on a crystal's way
constexpr int kMaxSamples = 4096;        // danger samples along one path at most
// Steering: how far ahead the way on is checked each frame, and how finely. [metres]
constexpr float kLookAhead = 5.0f;
constexpr float kLookSpacing = 0.5f;
// A wait at a pay point or portal that a cone keeps covering ends after this; then the player
// goes unless the way would lead right into a catch. [seconds]
constexpr double kMaxWait = 8.0;
// A detour landmark counts as passed within this. [metres]
constexpr float kDetourReach = 1.0f;
// Flight: probes of the walkable floor around the player. [metres, seconds]
constexpr int kFleeProbes = 16;
constexpr float kFleeProbe = 3.5f;
constexpr double kFleeHold = 0.3;      // keeps fleeing this long after the last danger
constexpr float kOnwardWeight = 0.7f;  // how much the best way on from a probe's end counts

float FlatDistance(Engine::Vec3 a, Engine::Vec3 b) {
  const float dx = b.x - a.x;
  const float dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

Engine::Vec3 Flat(Engine::Vec3 v) {
  return {v.x, 0.0f, v.z};
}

}  // namespace

Planner::Planner(Engine::Scene& scene, const Perception& perception)
    : _scene(&scene), _perception(&perception) {
  _corners.reserve(Engine::NavigationSystem::kMaxPathCorners);
  _blocked.reserve(64);
}

void Planner::Forget() {
  _goal = Goal::None;
  _caution = Caution::Clear;
  _crystal = nullptr;
  _crystalPickedAt = -1.0;
  _waitingSince = -1.0;
  _fleeUntil = -1.0;
  _progressCrystal = nullptr;
  _hasDetour = false;
  _hasEscape = false;
  _blocked.clear();
}

float Planner::Danger(Engine::Vec3 point, float secondsAhead) const {
  return _perception->Danger(point, secondsAhead);
}
const std::vector<Threat>& Planner::Threats() const {
  return _perception->Threats();
}
float Planner::Speed() const {
  return _perception->PlayerSpeed();
}
const Mazes::Maze* Planner::Maze() const {
  return _perception->Maze();
}

bool Planner::IsOpen(const Mazes::Portals::Portal& portal) {
  if (portal.IsDisabled()) return false;
  const auto* zone = portal.GetComponent<Engine::Collider>();
  return zone != nullptr && zone->Enabled();
}

bool Planner::CanSteer(const Participants::Player::Player* player) {
  _caution = Caution::Clear;
  if (!player || _goal == Goal::Done) return false;
  if (!player->IsSteeringAllowed()) {
    _goal = Goal::Done;
    return false;
  }
  return !player->IsDead();
}

Planner::Move Planner::Plan(const Participants::Player::Player& player) {
  const Engine::Vec3 position = player.GetTransform().Position();
  Engine::Vec3 target{0.0f};
  const bool going = PickTarget(player, target);
  _target = target;
  return Steer(position, going ? target : position);
}

float Planner::PlanPath(Engine::Vec3 from, Engine::Vec3 to, bool* reaches) {
  const auto& navigation = _scene->System<Engine::NavigationSystem>();
  const Engine::NavMeshPathStatus status = navigation.HasNavMesh()
                                               ? navigation.CalculatePath(from, to, _corners)
                                               : Engine::NavMeshPathStatus::Invalid;
  if (status == Engine::NavMeshPathStatus::Invalid || _corners.empty()) {
    _corners.clear();
    _corners.push_back(from);
    _corners.push_back(to);
  }
  float length = 0.0f;
  for (size_t i = 1; i < _corners.size(); ++i) length += FlatDistance(_corners[i - 1], _corners[i]);
  // A crystal thrown into a wall cannot be walked to, even when the mesh point nearest to it
  // gives a complete path; one near the end of a partial path can still be picked up.
  if (reaches) *reaches = FlatDistance(_corners.back(), to) <= kPickReach;
  return length;
}

void Planner::PathDanger(float length, float spacing, float& worst, float& sum) const {
  worst = 0.0f;
  sum = 0.0f;
  if (_corners.size() < 2 || !(length > 0.0f) || !std::isfinite(length) || !(spacing > 0.0f))
    return;
  // Bounds the walk whatever it is asked: a spacing too fine for the length would never get
  // there. Real paths are far shorter than kMaxSamples spacings.
  spacing = std::max(spacing, length / float(kMaxSamples));
  size_t leg = 1;
  float legStart = 0.0f;
  float legLength = FlatDistance(_corners[0], _corners[1]);
  for (float s = std::min(spacing, length);; s = std::min(s + spacing, length)) {
    while (s > legStart + legLength && leg + 1 < _corners.size()) {
      legStart += legLength;
      ++leg;
      legLength = FlatDistance(_corners[leg - 1], _corners[leg]);
    }
    const float along =
        legLength > 0.0f ? std::clamp((s - legStart) / legLength, 0.0f, 1.0f) : 1.0f;
    const Engine::Vec3 point = _corners[leg - 1] + (_corners[leg] - _corners[leg - 1]) * along;
    const float danger = Danger(point, s / Speed());
    worst = std::max(worst, danger);
    sum += danger * spacing;
    if (s >= length) break;
  }
}

bool Planner::IsBlocked(const Mazes::Crystals::Crystal* crystal) const {
  const double now = _scene->GetTime().Now();
  for (const Blocked& b : _blocked)
    if (b.Crystal == crystal && b.Until > now) return true;
  return false;
}

void Planner::Block(const Mazes::Crystals::Crystal* crystal, double seconds) {
  const double now = _scene->GetTime().Now();
  std::erase_if(_blocked, [now](const Blocked& b) { return b.Until <= now; });
  _blocked.push_back({crystal, now + seconds});
}

const Mazes::Crystals::Crystal* Planner::SafestCrystal(Mazes::Portals::Portal& portal,
                                                       Engine::Vec3 from) {
  Engine::Transform* mazeNode = portal.GetTransform().Parent();
  auto* crystals = mazeNode
                       ? mazeNode->GetGameObject().GetComponent<Mazes::Crystals::CrystalManager>()
                       : nullptr;
  if (!crystals) return nullptr;
  const double now = _scene->GetTime().Now();
  bool currentLies = false;
  for (const Mazes::Crystals::Crystal* crystal : crystals->Crystals())
    if (crystal == _crystal && crystal->GetGameObject().ActiveInHierarchy()) currentLies = true;
  if (currentLies && !IsBlocked(_crystal) && now - _crystalPickedAt < kReplanSeconds)
    return _crystal;

  const Mazes::Crystals::Crystal* best = nullptr;
  float bestScore = std::numeric_limits<float>::infinity();
  for (const Mazes::Crystals::Crystal* crystal : crystals->Crystals()) {
    if (!crystal || !crystal->GetGameObject().ActiveInHierarchy() || IsBlocked(crystal)) continue;
    const Engine::Vec3 at = crystal->GetTransform().Position();
    // No path can be shorter than the straight line: one that cannot win is not planned.
    if (FlatDistance(from, at) - kKeepBonus >= bestScore) continue;
    bool reaches = false;
    const float length = PlanPath(from, at, &reaches);
    if (!reaches) continue;
    float worstNear = 0.0f;
    float sumNear = 0.0f;
    PathDanger(std::min(length, kLookAhead), kLookSpacing, worstNear, sumNear);
    // Its way starts into a cone: the steering would stop at once.
    if (worstNear >= Perception::kSeenDanger) continue;
    float worst = 0.0f;
    float sum = 0.0f;
    PathDanger(length, kSampleSpacing, worst, sum);
    if (worst >= Perception::kCaughtDanger) continue;
    float score = length + kDangerWeight * sum;
    for (const Threat& t : Threats()) {
      const float d = FlatDistance(at, t.Eyes);
      if (d < kCrowdRadius) score += (kCrowdRadius - d) * kCrowdWeight;
    }
    if (crystal == _crystal) score -= kKeepBonus;
    if (score < bestScore) {
      bestScore = score;
      best = crystal;
    }
  }
  _crystal = best;
  _crystalPickedAt = now;
  return best;
}

bool Planner::PickTarget(const Participants::Player::Player& player, Engine::Vec3& target) {
  Mazes::Portals::Portal* portal = _perception->Portal();
  if (!portal) return false;
  if (IsOpen(*portal)) {
    _goal = Goal::Portal;
    target = portal->GetTransform().Position();
    return true;
  }
  const int cost = portal->CurrentCost();
  const int carried = player.Collector() ? player.Collector()->Count() : 0;
  const Engine::Vec3 position = player.GetTransform().Position();

  const Mazes::Crystals::Crystal* crystal =
      cost > carried ? SafestCrystal(*portal, position) : nullptr;
  if (crystal) {
    _goal = Goal::Crystal;
    target = crystal->GetTransform().Position();
    return true;
  }
  if (cost > 0 && carried > 0) {
    _goal = Goal::PayPoint;
    target = portal->PayPosition();
    // Standing on the pay point: hold still while the crystals fly to the portal.
    return FlatDistance(position, target) > kPayReach;
  }
  if (cost > 0) {
    // Nothing carried and no crystal that can be reached safely now: stay put, out of sight.
    _goal = Goal::Crystal;
    target = position;
    return false;
  }
  // Nothing left to pay: wait at the portal for it to open.
  _goal = Goal::Portal;
  target = portal->GetTransform().Position();
  return true;
}

Planner::Move Planner::Steer(Engine::Vec3 from, Engine::Vec3 to) {
  const double now = _scene->GetTime().Now();
  Engine::Vec2 direction{0.0f};
  if (Danger(from, 0.0f) >= Perception::kSeenDanger) _fleeUntil = now + kFleeHold;
  if (now < _fleeUntil && FleeDirection(from, direction)) {
    _caution = Caution::Fleeing;
    _waitingSince = -1.0;
    return {true, direction};
  }
  _fleeDirection = Engine::Vec2{0.0f};

  const float length = PlanPath(from, to);
  Engine::Vec3 aim = to;
  for (const Engine::Vec3& corner : _corners) {
    aim = corner;
    if (FlatDistance(from, corner) > kCornerReach) break;
  }
  float worst = 0.0f;
  float sum = 0.0f;
  PathDanger(std::min(length, kLookAhead), kLookSpacing, worst, sum);
  if (worst >= Perception::kSeenDanger && _goal != Goal::Crystal) {
    // The pay point and the portal cannot be swapped for others: the way round the cone, if
    // there is one, through one of the maze's own landmarks.
    Engine::Vec3 via{0.0f};
    if (Detour(from, to, via)) {
      PlanPath(from, via);
      aim = via;
      for (const Engine::Vec3& corner : _corners) {
        aim = corner;
        if (FlatDistance(from, corner) > kCornerReach) break;
      }
      worst = 0.0f;
    }
  } else {
    _hasDetour = false;
  }
  if (worst >= Perception::kSeenDanger) {
    if (_goal == Goal::Crystal && _crystal) {
      // Another crystal, or this one once the cone has turned away.
      Block(_crystal, kBlockSeconds);
      _crystal = nullptr;
    }
    if (_waitingSince < 0.0) _waitingSince = now;
    const bool goAnyway = _goal != Goal::Crystal && now - _waitingSince > kMaxWait &&
                          worst < Perception::kCaughtDanger;
    if (!goAnyway) {
      _caution = Caution::Waiting;
      return {};
    }
  } else {
    _waitingSince = -1.0;
  }

  // Also when the crystal seems to lie right here: one on a wall top or still in flight cannot
  // be taken from the floor below it.
  if (_goal == Goal::Crystal && _crystal) {
    const float left = FlatDistance(from, to);
    if (_crystal != _progressCrystal || left < _progressDistance - kStuckDistance) {
      _progressCrystal = _crystal;
      _progressDistance = left;
      _progressSince = now;
    } else if (now - _progressSince > kStuckSeconds) {
      Block(_crystal, kStuckBlock);
      _crystal = nullptr;
      _progressCrystal = nullptr;
    }
  }
  direction = {aim.x - from.x, aim.z - from.z};
  const float distance = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  if (!(distance > 0.05f)) return {};
  return {true, direction / distance};
}

bool Planner::Detour(Engine::Vec3 from, Engine::Vec3 to, Engine::Vec3& via) {
  const double now = _scene->GetTime().Now();
  if (_hasDetour && FlatDistance(from, _detour) < kDetourReach) _hasDetour = false;
  if (_hasDetour && now - _detourPickedAt < kReplanSeconds) {
    via = _detour;
    return true;
  }
  if (!Maze()) return false;
  const auto* crystals = Maze()->GetComponent<Mazes::Crystals::CrystalManager>();
  const auto* respawns = Maze()->GetComponent<Mazes::Portals::RespawnManager>();
  float bestScore = std::numeric_limits<float>::infinity();
  Engine::Vec3 best{0.0f};
  auto consider = [&](const std::vector<Engine::Transform*>& points) {
    for (const Engine::Transform* point : points) {
      if (!point) continue;
      const Engine::Vec3 at = point->Position();
      if (FlatDistance(from, at) < kDetourReach) continue;
      bool reaches = false;
      const float first = PlanPath(from, at, &reaches);
      if (!reaches) continue;
      float worst = 0.0f;
      float sum = 0.0f;
      PathDanger(std::min(first, kLookAhead), kLookSpacing, worst, sum);
      if (worst >= Perception::kSeenDanger) continue;
      PathDanger(first, kSampleSpacing, worst, sum);
      if (worst >= Perception::kCaughtDanger) continue;
      float score = first + kDangerWeight * sum;
      if (score >= bestScore) continue;
      const float second = PlanPath(at, to);
      float worstOn = 0.0f;
      float sumOn = 0.0f;
      PathDanger(second, kSampleSpacing, worstOn, sumOn);
      score += second + kDangerWeight * sumOn;
      if (_hasDetour && FlatDistance(at, _detour) < 0.1f) score -= kKeepBonus;
      if (score < bestScore) {
        bestScore = score;
        best = at;
      }
    }
  };
  if (crystals) consider(crystals->Points());
  if (respawns) consider(respawns->RespawnPoints());
  _detourPickedAt = now;
  _hasDetour = std::isfinite(bestScore);
  if (!_hasDetour) return false;
  _detour = best;
  via = best;
  return true;
}

bool Planner::EscapePoint(Engine::Vec3 from, Engine::Vec3& point) {
  const double now = _scene->GetTime().Now();
  if (_hasEscape && FlatDistance(from, _escape) < kDetourReach) _hasEscape = false;
  if (_hasEscape && now - _escapePickedAt < kReplanSeconds) {
    point = _escape;
    return true;
  }
  _escapePickedAt = now;
  _hasEscape = false;
  if (!Maze() || Threats().empty()) return false;
  // The monster to get away from: the most dangerous one where the player stands.
  const Threat* chaser = nullptr;
  float nearest = std::numeric_limits<float>::infinity();
  for (const Threat& t : Threats()) {
    const float d = FlatDistance(from, t.Eyes);
    if (d < nearest) {
      nearest = d;
      chaser = &t;
    }
  }
  const Engine::Vec3 monster{chaser->Eyes.x, from.y, chaser->Eyes.z};
  // Flight goes where the player gets first, the monster running at its hunting pace.
  const float pace = chaser->HuntingSpeed / Speed();
  const auto* crystals = Maze()->GetComponent<Mazes::Crystals::CrystalManager>();
  const auto* respawns = Maze()->GetComponent<Mazes::Portals::RespawnManager>();
  float bestScore = std::numeric_limits<float>::infinity();
  auto consider = [&](const std::vector<Engine::Transform*>& points) {
    for (const Engine::Transform* landmark : points) {
      if (!landmark) continue;
      const Engine::Vec3 at = landmark->Position();
      if (FlatDistance(from, at) < 2.0f * kDetourReach) continue;
      bool reaches = false;
      const float mine = PlanPath(from, at, &reaches);
      if (!reaches) continue;
      float worst = 0.0f;
      float sum = 0.0f;
      PathDanger(std::min(mine, kLookAhead), kLookSpacing, worst, sum);
      if (worst >= Perception::kCaughtDanger) continue;
      // A landmark the player reaches well before the monster, out of sight if possible.
      const float theirs = PlanPath(monster, at);
      float score = -(theirs - mine * pace) + 0.1f * mine + kDangerWeight * sum;
      if (Danger(at, Perception::kPredictSeconds) >= Perception::kSeenDanger) score += kCrowdRadius;
      if (_hasEscape && FlatDistance(at, _escape) < 0.1f) score -= kKeepBonus;
      if (score < bestScore) {
        bestScore = score;
        point = at;
      }
    }
  };
  if (crystals) consider(crystals->Points());
  if (respawns) consider(respawns->RespawnPoints());
  _hasEscape = std::isfinite(bestScore);
  if (_hasEscape) _escape = point;
  return _hasEscape;
}

bool Planner::FleeDirection(Engine::Vec3 from, Engine::Vec2& direction) {
  const auto& navigation = _scene->System<Engine::NavigationSystem>();
  if (!navigation.HasNavMesh()) return false;
  Engine::Vec3 escape{0.0f};
  if (EscapePoint(from, escape)) {
    PlanPath(from, escape);
    Engine::Vec3 aim = escape;
    for (const Engine::Vec3& corner : _corners) {
      aim = corner;
      if (FlatDistance(from, corner) > kCornerReach) break;
    }
    const Engine::Vec2 d{aim.x - from.x, aim.z - from.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length > 0.05f) {
      direction = d / length;
      _fleeDirection = direction;
      return true;
    }
  }
  // The nearest monster, to run away from when the floor around is equally bad.
  Engine::Vec3 away{0.0f};
  float nearest = std::numeric_limits<float>::infinity();
  for (const Threat& t : Threats()) {
    const float d = FlatDistance(from, t.Eyes);
    if (d < nearest) {
      nearest = d;
      away = Flat(from - t.Eyes);
    }
  }
  if (nearest > 1e-3f && std::isfinite(nearest)) away /= nearest;

  float bestScore = std::numeric_limits<float>::infinity();
  Engine::Vec2 best{0.0f};
  for (int i = 0; i < kFleeProbes; ++i) {
    const float angle = 2.0f * std::numbers::pi_v<float> * float(i) / float(kFleeProbes);
    const Engine::Vec2 d{std::cos(angle), std::sin(angle)};
    const Engine::Vec3 probe = from + Engine::Vec3{d.x, 0.0f, d.y} * kFleeProbe;
    Engine::NavMeshHit hit;
    const Engine::Vec3 end = navigation.Raycast(from, probe, hit) ? hit.Position : probe;
    const float travel = FlatDistance(from, end);
    if (travel < 0.5f) continue;
    const Engine::Vec3 middle = (from + end) * 0.5f;
    float score = Danger(end, travel / Speed()) + 0.5f * Danger(middle, 0.5f * travel / Speed());
    score -= 0.15f * travel;
    // Out of a chase, the way that leaves the nearest monster farthest behind.
    float clearance = std::numeric_limits<float>::infinity();
    for (const Threat& t : Threats())
      clearance = std::min(clearance, FlatDistance(end, t.Eyes + t.Velocity * (travel / Speed())));
    if (std::isfinite(clearance)) score -= 0.3f * std::min(clearance, 15.0f);
    score -= 0.5f * (d.x * away.x + d.y * away.z);
    // One step further: a way that ends in a corner or a dead end is a trap once the monster
    // follows.
    float onward = std::numeric_limits<float>::infinity();
    for (int j = 0; j < kFleeProbes; j += 2) {
      const float turn = 2.0f * std::numbers::pi_v<float> * float(j) / float(kFleeProbes);
      const Engine::Vec3 further =
          end + Engine::Vec3{std::cos(turn), 0.0f, std::sin(turn)} * kFleeProbe;
      Engine::NavMeshHit next;
      const Engine::Vec3 stop = navigation.Raycast(end, further, next) ? next.Position : further;
      const float step = FlatDistance(end, stop);
      if (step < 0.5f) continue;
      onward = std::min(onward, Danger(stop, (travel + step) / Speed()) - 0.15f * step);
    }
    score +=
        kOnwardWeight * (std::isfinite(onward) ? onward : Danger(end, travel / Speed()) + 2.0f);
    // Keeping the way already taken stops the finger from dithering between equal ways.
    if (d.x * _fleeDirection.x + d.y * _fleeDirection.y > 0.9f) score -= 0.3f;
    if (score < bestScore) {
      bestScore = score;
      best = d;
    }
  }
  if (!std::isfinite(bestScore)) return false;
  _fleeDirection = best;
  direction = best;
  return true;
}

}  // namespace Autoplay
