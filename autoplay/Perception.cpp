#include "autoplay/Perception.h"

#include <algorithm>

#include "engine/Core/Scene.h"
#include "engine/Core/Transform.h"
#include "engine/Math/MathUtil.h"
#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Physics/PhysicsWorld.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Monsters/MonsterAi.h"
#include "game/Participants/Player/Player.h"
#include "game/Participants/Player/PlayerMovement.h"
#include "game/ViewFields/MonsterVision.h"

namespace Autoplay {

namespace {

// How a careful player reads a cone. A monster turns at most 120 degrees a second and a walking
// one changes its heading at every waypoint, so a cone is judged wider and longer than drawn,
// the more so the later the player will be there; a monster's motion is carried forward only a
// little, since it may turn at any moment.
constexpr float kTurnRate = 120.0f;    // degrees per second
constexpr float kAngleMargin = 15.0f;  // degrees either side
constexpr float kRangeMargin = 2.0f;   // metres beyond the drawn range
constexpr float kCatchMargin = 2.5f;   // metres beyond the catch distance
constexpr float kChaseMargin = 2.0f;   // more for a monster that is after someone
constexpr float kNearMargin = 1.5f;    // metres beyond the all-round near zone
// Behind a wall but this near, the monster may step round the corner. [metres]
constexpr float kHiddenNear = 3.0f;

Engine::Vec3 Flat(Engine::Vec3 v) {
  return {v.x, 0.0f, v.z};
}

}  // namespace

Perception::Perception(Engine::Scene& scene) : _scene(&scene) {
  _threats.reserve(8);
}

void Perception::Forget() {
  _portal = nullptr;
  _maze = nullptr;
  _threats.clear();
}

Mazes::Portals::Portal* Perception::PlayerPortal(const Content::GameScene::Objects& objects,
                                                 const Participants::Player::Player& player) {
  if (!objects.MazeCreator) return nullptr;
  // Mazes are passed in chain order, so the first whose player portal still stands is the
  // player's maze.
  for (Mazes::Maze* maze : objects.MazeCreator->Mazes())
    for (Mazes::Portals::Portal* portal : maze->Portals())
      if (portal->Team() == player.Team() && !portal->IsDisabled()) return portal;
  return nullptr;
}

void Perception::Read(const Content::GameScene::Objects& objects,
                      const Participants::Player::Player& player) {
  _physics = _scene->FindSystem<Engine::PhysicsWorld>();
  if (const auto* movement = player.GetComponent<Participants::Player::PlayerMovement>())
    if (movement->MoveSpeed() > 0.1f) _speed = movement->MoveSpeed();
  _portal = PlayerPortal(objects, player);
  Engine::Transform* mazeNode = _portal ? _portal->GetTransform().Parent() : nullptr;
  _maze = mazeNode ? mazeNode->GetGameObject().GetComponent<Mazes::Maze>() : nullptr;
  ReadThreats(_maze);
}

void Perception::SetThreats(const std::vector<Threat>& threats) {
  _physics = _scene->FindSystem<Engine::PhysicsWorld>();
  _threats = threats;
}

void Perception::ReadThreats(const Mazes::Maze* maze) {
  _threats.clear();
  if (!maze) return;
  for (Participants::Monsters::Monster* monster : maze->Monsters()) {
    if (!monster) continue;
    // A stopped monster's senses are switched off with their object, and its cone with them.
    const auto* vision =
        monster->GetGameObject().GetComponentInChildren<ViewFields::MonsterVision>();
    if (!vision) continue;
    Threat t;
    const Engine::Transform& eyes = vision->GetTransform();
    t.Eyes = eyes.Position();
    t.EyeHeight = t.Eyes.y - monster->GetTransform().Position().y;
    t.Forward = Flat(eyes.Forward());
    const float length = glm::length(t.Forward);
    t.Forward = length > 1e-4f ? t.Forward / length : Engine::Vec3{0.0f, 0.0f, 1.0f};
    const ViewFields::ViewFieldSettings& view = vision->ViewSettings();
    t.Range = view.Range;
    t.HalfAngle = view.Angle * 0.5f;
    t.BackRange = view.BackRange;
    t.KillRange = vision->KillRange();
    t.Obstacles = view.ObstacleMask;
    if (auto* ai = monster->GetComponent<Participants::Monsters::MonsterAi>()) {
      t.Awake = ai->IsActing();
      t.HuntingSpeed = ai->HuntingState().Speed();
      const auto* state = ai->CurrentState();
      t.Chasing = state == &ai->AttentionState() || state == &ai->HuntingState();
    }
    if (const auto* agent = monster->GetComponent<Engine::NavMeshAgent>())
      if (agent->Enabled()) t.Velocity = Flat(agent->Velocity());
    _threats.push_back(t);
  }
}

bool Perception::Visible(const Threat& threat, Engine::Vec3 eyes, Engine::Vec3 point) const {
  if (!_physics) return true;
  Engine::RaycastHit hit;
  return !_physics->Linecast(eyes, {point.x, eyes.y, point.z}, hit, threat.Obstacles);
}

float Perception::Danger(Engine::Vec3 point, float secondsAhead) const {
  const float ahead = std::clamp(secondsAhead, 0.0f, kPredictSeconds);
  float danger = 0.0f;
  for (const Threat& t : _threats) {
    Engine::Vec3 eyes = t.Eyes + t.Velocity * ahead;
    // Judged at the player's floor: a falling monster is judged where it will land.
    eyes.y = point.y + t.EyeHeight;
    const Engine::Vec3 offset = Flat(point - eyes);
    const float distance = glm::length(offset);
    // A chasing monster runs at hunting speed and turns its cone after its target.
    const float reach = t.Range + kRangeMargin + (t.Chasing ? kChaseMargin : 0.0f);
    if (!(distance <= reach)) continue;
    if (!Visible(t, eyes, point)) {
      if (distance < kHiddenNear) danger += 0.5f * kSeenDanger;
      continue;
    }
    const float angle = distance > 1e-3f ? Engine::Math::Angle(t.Forward, offset) : 0.0f;
    const bool inCone = angle <= t.HalfAngle + kAngleMargin + kTurnRate * ahead;
    const float catchRange = t.KillRange + kCatchMargin + (t.Chasing ? kChaseMargin : 0.0f);
    const float nearRange = t.BackRange + kNearMargin + (t.Chasing ? kChaseMargin : 0.0f);
    if ((inCone && distance <= catchRange) || distance <= nearRange) {
      danger += kCaughtDanger;
    } else if (!t.Awake) {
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

}  // namespace Autoplay
