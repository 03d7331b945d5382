#include "app/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/Core/Scene.h"
#include "engine/Core/Transform.h"
#include "engine/Input/Input.h"
#include "engine/Math/MathUtil.h"
#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Navigation/NavigationSystem.h"
#include "engine/Physics/Collider.h"
#include "engine/Physics/PhysicsWorld.h"
#include "engine/UI/Screen.h"
#include "game/General/LevelConditionController.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Mazes/Crystals/Crystal.h"
#include "game/Mazes/Crystals/CrystalManager.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Mazes/Portals/RespawnManager.h"
#include "game/Participants/CrystalCollector.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Monsters/MonsterAi.h"
#include "game/Participants/Player/Player.h"
#include "game/Participants/Player/PlayerMovement.h"
#include "game/ViewFields/MonsterVision.h"

namespace App {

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

// How a careful player reads a cone. A monster turns at most 120 degrees a second and a walking
// one changes its heading at every waypoint, so a cone is judged wider and longer than drawn,
// the more so the later the player will be there; a monster's motion is carried forward only a
// little, since it may turn at any moment.
constexpr float kTurnRate = 120.0f;      // degrees per second
constexpr float kAngleMargin = 15.0f;    // degrees either side
constexpr float kRangeMargin = 2.0f;     // metres beyond the drawn range
constexpr float kCatchMargin = 2.5f;     // metres beyond the catch distance
constexpr float kChaseMargin = 2.0f;     // more for a monster that is after someone
constexpr float kNearMargin = 1.5f;      // metres beyond the all-round near zone
constexpr float kPredictSeconds = 0.6f;  // how far ahead motion and turning are carried
// Behind a wall but this near, the monster may step round the corner. [metres]
constexpr float kHiddenNear = 3.0f;

// Crystal choice. Path danger is summed per metre of path and weighed as this many metres of
// walking; a monster near the crystal itself costs extra, since the way back out is as risky.
constexpr float kDangerWeight = 6.0f;
constexpr float kCrowdRadius = 9.0f;        // metres
constexpr float kCrowdWeight = 1.5f;        // metres of walking per metre inside the radius
constexpr float kKeepBonus = 3.0f;          // metres: the crystal already chosen is kept unless
                                            // another is clearly better
constexpr double kReplanSeconds = 0.25;     // how often the choice is reconsidered
constexpr double kBlockSeconds = 2.0;       // a crystal found behind a cone is left this long
constexpr float kSampleSpacing = 1.0f;      // metres between danger samples on a crystal's way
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
constexpr double kFleeHold = 0.3;  // keeps fleeing this long after the last danger
constexpr float kOnwardWeight = 0.7f;  // how much the best way on from a probe's end counts

float FlatDistance(Engine::Vec3 a, Engine::Vec3 b) {
  const float dx = b.x - a.x;
  const float dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

Engine::Vec3 Flat(Engine::Vec3 v) { return {v.x, 0.0f, v.z}; }

}  // namespace

Autopilot::Autopilot(Engine::Scene& scene) : _scene(&scene) {
  _corners.reserve(Engine::NavigationSystem::MaxPathCorners);
  _threats.reserve(8);
  _blocked.reserve(64);
}

Autopilot::~Autopilot() { Unsubscribe(); }

void Autopilot::Unsubscribe() {
  if (_level && _scene->LoadCount() == _loadCount) _level->Begun.UnsubscribeFn(_begunToken);
  _level = nullptr;
}

void Autopilot::Reset(const Content::GameScene::Objects& objects) {
  _goal = Goal::Start;
  _caution = Caution::Clear;
  _startFrames = 0;
  _pressed = false;
  _begun = false;
  _crystal = nullptr;
  _crystalPickedAt = -1.0;
  _waitingSince = -1.0;
  _fleeUntil = -1.0;
  _progressCrystal = nullptr;
  _hasDetour = false;
  _hasEscape = false;
  _maze = nullptr;
  _blocked.clear();
  _threats.clear();
  _level = objects.level;
  if (_level) _begunToken = _level->Begun.SubscribeFn([this] { _begun = true; });
}

bool Autopilot::IsOpen(const Mazes::Portals::Portal& portal) {
  if (portal.IsDisabled()) return false;
  const auto* zone = portal.GetComponent<Engine::Collider>();
  return zone != nullptr && zone->Enabled();
}

Mazes::Portals::Portal* Autopilot::PlayerPortal(const Content::GameScene::Objects& objects,
                                                const Participants::Player::Player& player) const {
  if (!objects.mazeCreator) return nullptr;
  // Mazes are passed in chain order, so the first whose player portal still stands is the
  // player's maze.
  for (Mazes::Maze* maze : objects.mazeCreator->Mazes())
    for (Mazes::Portals::Portal* portal : maze->Portals())
      if (portal->Team() == player.Team() && !portal->IsDisabled()) return portal;
  return nullptr;
}

void Autopilot::ReadThreats(const Mazes::Maze* maze) {
  _threats.clear();
  if (!maze) return;
  for (Participants::Monsters::Monster* monster : maze->Monsters()) {
    if (!monster) continue;
    // A stopped monster's senses are switched off with their object, and its cone with them.
    const auto* vision = monster->GetGameObject().GetComponentInChildren<ViewFields::MonsterVision>();
    if (!vision) continue;
    Threat t;
    t.vision = vision;
    const Engine::Transform& eyes = vision->GetTransform();
    t.eyes = eyes.Position();
    t.eyeHeight = t.eyes.y - monster->GetTransform().Position().y;
    t.forward = Flat(eyes.Forward());
    const float length = glm::length(t.forward);
    t.forward = length > 1e-4f ? t.forward / length : Engine::Vec3{0.0f, 0.0f, 1.0f};
    const ViewFields::ViewFieldSettings& view = vision->ViewSettings();
    t.range = view.Range;
    t.halfAngle = view.Angle * 0.5f;
    t.backRange = view.BackRange;
    t.killRange = vision->KillRange();
    if (auto* ai = monster->GetComponent<Participants::Monsters::MonsterAi>()) {
      t.awake = ai->IsActing();
      t.huntingSpeed = ai->HuntingState().Speed();
      const auto* state = ai->CurrentState();
      t.chasing = state == &ai->AttentionState() || state == &ai->HuntingState();
    }
    if (const auto* agent = monster->GetComponent<Engine::NavMeshAgent>())
      if (agent->Enabled()) t.velocity = Flat(agent->Velocity());
    _threats.push_back(t);
  }
}

bool Autopilot::Visible(const Threat& threat, Engine::Vec3 eyes, Engine::Vec3 point) const {
  if (!_physics) return true;
  Engine::RaycastHit hit;
  return !_physics->Linecast(eyes, {point.x, eyes.y, point.z}, hit,
                             threat.vision->ViewSettings().ObstacleMask);
}

float Autopilot::Danger(Engine::Vec3 point, float secondsAhead) const {
  const float ahead = std::clamp(secondsAhead, 0.0f, kPredictSeconds);
  float danger = 0.0f;
  for (const Threat& t : _threats) {
    Engine::Vec3 eyes = t.eyes + t.velocity * ahead;
    // Judged at the player's floor: a falling monster is judged where it will land.
    eyes.y = point.y + t.eyeHeight;
    const Engine::Vec3 offset = Flat(point - eyes);
    const float distance = glm::length(offset);
    // A chasing monster runs at hunting speed and turns its cone after its target.
    const float reach = t.range + kRangeMargin + (t.chasing ? kChaseMargin : 0.0f);
    if (!(distance <= reach)) continue;
    if (!Visible(t, eyes, point)) {
      if (distance < kHiddenNear) danger += 0.5f * kSeenDanger;
      continue;
    }
    const float angle = distance > 1e-3f ? Engine::Math::Angle(t.forward, offset) : 0.0f;
    const bool inCone = angle <= t.halfAngle + kAngleMargin + kTurnRate * ahead;
    const float catchRange = t.killRange + kCatchMargin + (t.chasing ? kChaseMargin : 0.0f);
    const float nearRange = t.backRange + kNearMargin + (t.chasing ? kChaseMargin : 0.0f);
    if ((inCone && distance <= catchRange) || distance <= nearRange) {
      danger += kCaughtDanger;
    } else if (!t.awake) {
      // Still falling or roaring: it sees nothing yet, but may wake at any moment.
    } else if (inCone) {
      danger += kSeenDanger + (reach - distance) / reach;
    } else if (distance <= catchRange + 1.0f) {
      // Beside or behind it, out of the cone, but one turn away from being in it.
      danger += 0.5f * kSeenDanger;
    }
  }
  return danger;
}

float Autopilot::PlanPath(Engine::Vec3 from, Engine::Vec3 to, bool* reaches) {
  const auto& navigation = _scene->System<Engine::NavigationSystem>();
  const Engine::NavMeshPathStatus status =
      navigation.HasNavMesh() ? navigation.CalculatePath(from, to, _corners)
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

void Autopilot::PathDanger(float length, float spacing, float& worst, float& sum) const {
  worst = 0.0f;
  sum = 0.0f;
  if (_corners.size() < 2 || !(length > 0.0f) || !(spacing > 0.0f)) return;
  size_t leg = 1;
  float legStart = 0.0f;
  float legLength = FlatDistance(_corners[0], _corners[1]);
  for (float s = std::min(spacing, length);; s = std::min(s + spacing, length)) {
    while (s > legStart + legLength && leg + 1 < _corners.size()) {
      legStart += legLength;
      ++leg;
      legLength = FlatDistance(_corners[leg - 1], _corners[leg]);
    }
    const float along = legLength > 0.0f ? std::clamp((s - legStart) / legLength, 0.0f, 1.0f) : 1.0f;
    const Engine::Vec3 point = _corners[leg - 1] + (_corners[leg] - _corners[leg - 1]) * along;
    const float danger = Danger(point, s / _speed);
    worst = std::max(worst, danger);
    sum += danger * spacing;
    if (s >= length) break;
  }
}

bool Autopilot::IsBlocked(const Mazes::Crystals::Crystal* crystal) const {
  const double now = _scene->GetTime().Now();
  for (const Blocked& b : _blocked)
    if (b.crystal == crystal && b.until > now) return true;
  return false;
}

void Autopilot::Block(const Mazes::Crystals::Crystal* crystal, double seconds) {
  const double now = _scene->GetTime().Now();
  std::erase_if(_blocked, [now](const Blocked& b) { return b.until <= now; });
  _blocked.push_back({crystal, now + seconds});
}

const Mazes::Crystals::Crystal* Autopilot::SafestCrystal(Mazes::Portals::Portal& portal,
                                                         Engine::Vec3 from) {
  Engine::Transform* mazeNode = portal.GetTransform().Parent();
  auto* crystals = mazeNode ? mazeNode->GetGameObject().GetComponent<Mazes::Crystals::CrystalManager>()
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
    if (worstNear >= kSeenDanger) continue;
    float worst = 0.0f;
    float sum = 0.0f;
    PathDanger(length, kSampleSpacing, worst, sum);
    if (worst >= kCaughtDanger) continue;
    float score = length + kDangerWeight * sum;
    for (const Threat& t : _threats) {
      const float d = FlatDistance(at, t.eyes);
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

bool Autopilot::PickTarget(const Content::GameScene::Objects& objects,
                           Participants::Player::Player& player, Engine::Vec3& target) {
  Mazes::Portals::Portal* portal = PlayerPortal(objects, player);
  if (!portal) return false;
  if (IsOpen(*portal)) {
    _goal = Goal::Portal;
    target = portal->GetTransform().Position();
    return true;
  }
  const int cost = portal->CurrentCost();
  const int carried = player.Collector() ? player.Collector()->Count() : 0;
  const Engine::Vec3 position = player.GetTransform().Position();

  const Mazes::Crystals::Crystal* crystal = cost > carried ? SafestCrystal(*portal, position) : nullptr;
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

void Autopilot::Step(const Content::GameScene::Objects& objects) {
  Engine::Input& input = _scene->System<Engine::Input>();
  if (_scene->LoadCount() != _loadCount) {
    Unsubscribe();
    _loadCount = _scene->LoadCount();
    Reset(objects);
  }
  _physics = _scene->FindSystem<Engine::PhysicsWorld>();
  const Engine::Screen& screen = _scene->System<Engine::Screen>();
  const Engine::Vec2 centre{float(screen.Width()) * 0.5f, float(screen.Height()) * 0.5f};

  auto* player = objects.participants ? objects.participants->Player() : nullptr;
  if (_goal == Goal::Start) {
    // A tap on the start screen once the level is laid out; a scene without a start screen is
    // begun through its level controller.
    input.SetPointer(_startFrames == kTapFrame, centre);
    ++_startFrames;
    if (_begun || _startFrames >= kStartTapFrames) {
      if (!_begun && _level) _level->Begin();
      _goal = Goal::None;
    }
    return;
  }
  _caution = Caution::Clear;
  if (!player || _goal == Goal::Done) return Release();
  if (!player->IsSteeringAllowed()) {
    _goal = Goal::Done;
    return Release();
  }
  if (player->IsDead()) return Release();
  if (const auto* movement = player->GetComponent<Participants::Player::PlayerMovement>())
    if (movement->MoveSpeed() > 0.1f) _speed = movement->MoveSpeed();

  Mazes::Portals::Portal* portal = PlayerPortal(objects, *player);
  Engine::Transform* mazeNode = portal ? portal->GetTransform().Parent() : nullptr;
  _maze = mazeNode ? mazeNode->GetGameObject().GetComponent<Mazes::Maze>() : nullptr;
  ReadThreats(_maze);

  const Engine::Vec3 position = player->GetTransform().Position();
  Engine::Vec3 target{0.0f};
  const bool going = PickTarget(objects, *player, target);
  _target = target;
  Steer(position, going ? target : position);
}

void Autopilot::Steer(Engine::Vec3 from, Engine::Vec3 to) {
  const double now = _scene->GetTime().Now();
  Engine::Vec2 direction{0.0f};
  if (Danger(from, 0.0f) >= kSeenDanger) _fleeUntil = now + kFleeHold;
  if (now < _fleeUntil && FleeDirection(from, direction)) {
    _caution = Caution::Fleeing;
    _waitingSince = -1.0;
    return Drag(direction);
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
  if (worst >= kSeenDanger && _goal != Goal::Crystal) {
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
  if (worst >= kSeenDanger) {
    if (_goal == Goal::Crystal && _crystal) {
      // Another crystal, or this one once the cone has turned away.
      Block(_crystal, kBlockSeconds);
      _crystal = nullptr;
    }
    if (_waitingSince < 0.0) _waitingSince = now;
    const bool goAnyway = _goal != Goal::Crystal && now - _waitingSince > kMaxWait &&
                          worst < kCaughtDanger;
    if (!goAnyway) {
      _caution = Caution::Waiting;
      return Release();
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
  if (!(distance > 0.05f)) return Release();
  Drag(direction / distance);
}

bool Autopilot::Detour(Engine::Vec3 from, Engine::Vec3 to, Engine::Vec3& via) {
  const double now = _scene->GetTime().Now();
  if (_hasDetour && FlatDistance(from, _detour) < kDetourReach) _hasDetour = false;
  if (_hasDetour && now - _detourPickedAt < kReplanSeconds) {
    via = _detour;
    return true;
  }
  if (!_maze) return false;
  const auto* crystals = _maze->GetComponent<Mazes::Crystals::CrystalManager>();
  const auto* respawns = _maze->GetComponent<Mazes::Portals::RespawnManager>();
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
      if (worst >= kSeenDanger) continue;
      PathDanger(first, kSampleSpacing, worst, sum);
      if (worst >= kCaughtDanger) continue;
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

bool Autopilot::EscapePoint(Engine::Vec3 from, Engine::Vec3& point) {
  const double now = _scene->GetTime().Now();
  if (_hasEscape && FlatDistance(from, _escape) < kDetourReach) _hasEscape = false;
  if (_hasEscape && now - _escapePickedAt < kReplanSeconds) {
    point = _escape;
    return true;
  }
  _escapePickedAt = now;
  _hasEscape = false;
  if (!_maze || _threats.empty()) return false;
  // The monster to get away from: the most dangerous one where the player stands.
  const Threat* chaser = nullptr;
  float nearest = std::numeric_limits<float>::infinity();
  for (const Threat& t : _threats) {
    const float d = FlatDistance(from, t.eyes);
    if (d < nearest) {
      nearest = d;
      chaser = &t;
    }
  }
  const Engine::Vec3 monster{chaser->eyes.x, from.y, chaser->eyes.z};
  // Flight goes where the player gets first, the monster running at its hunting pace.
  const float pace = chaser->huntingSpeed / _speed;
  const auto* crystals = _maze->GetComponent<Mazes::Crystals::CrystalManager>();
  const auto* respawns = _maze->GetComponent<Mazes::Portals::RespawnManager>();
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
      if (worst >= kCaughtDanger) continue;
      // A landmark the player reaches well before the monster, out of sight if possible.
      const float theirs = PlanPath(monster, at);
      float score = -(theirs - mine * pace) + 0.1f * mine + kDangerWeight * sum;
      if (Danger(at, kPredictSeconds) >= kSeenDanger) score += kCrowdRadius;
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

bool Autopilot::FleeDirection(Engine::Vec3 from, Engine::Vec2& direction) {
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
  for (const Threat& t : _threats) {
    const float d = FlatDistance(from, t.eyes);
    if (d < nearest) {
      nearest = d;
      away = Flat(from - t.eyes);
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
    float score = Danger(end, travel / _speed) + 0.5f * Danger(middle, 0.5f * travel / _speed);
    score -= 0.15f * travel;
    // Out of a chase, the way that leaves the nearest monster farthest behind.
    float clearance = std::numeric_limits<float>::infinity();
    for (const Threat& t : _threats)
      clearance = std::min(clearance, FlatDistance(end, t.eyes + t.velocity * (travel / _speed)));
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
      onward = std::min(onward, Danger(stop, (travel + step) / _speed) - 0.15f * step);
    }
    score += kOnwardWeight * (std::isfinite(onward) ? onward : Danger(end, travel / _speed) + 2.0f);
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

void Autopilot::Drag(Engine::Vec2 direction) {
  Engine::Input& input = _scene->System<Engine::Input>();
  if (!_pressed) {
    const Engine::Screen& screen = _scene->System<Engine::Screen>();
    _pressPoint = {float(screen.Width()) * 0.5f, float(screen.Height()) * 0.5f};
    input.SetPointer(true, _pressPoint);
    _pressed = true;
    return;
  }
  input.SetPointer(true, _pressPoint + direction * kDragRadius);
}

void Autopilot::Release() {
  if (_pressed) _scene->System<Engine::Input>().SetPointer(false, _pressPoint);
  _pressed = false;
}

}  // namespace App
