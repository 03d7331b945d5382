#include "app/Autopilot.h"

#include <cmath>
#include <limits>

#include "engine/Core/Scene.h"
#include "engine/Core/Transform.h"
#include "engine/Input/Input.h"
#include "engine/Navigation/NavigationSystem.h"
#include "engine/Physics/Collider.h"
#include "engine/UI/Screen.h"
#include "game/General/LevelConditionController.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Mazes/Crystals/Crystal.h"
#include "game/Mazes/Crystals/CrystalManager.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Participants/CrystalCollector.h"
#include "game/Participants/Player/Player.h"

namespace App {

namespace {

// Within this of a path corner the next one is aimed at. [metres]
constexpr float kCornerReach = 0.35f;
// Within this of the pay point the player stands and pays. [metres]
constexpr float kPayReach = 0.5f;

float FlatDistance(Engine::Vec3 a, Engine::Vec3 b) {
  const float dx = b.x - a.x;
  const float dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

Autopilot::Autopilot(Engine::Scene& scene) : _scene(&scene) { _corners.reserve(64); }

Autopilot::~Autopilot() { Unsubscribe(); }

void Autopilot::Unsubscribe() {
  if (_level && _scene->LoadCount() == _loadCount) _level->Begun.UnsubscribeFn(_begunToken);
  _level = nullptr;
}

void Autopilot::Reset(const Content::GameScene::Objects& objects) {
  _goal = Goal::Start;
  _startFrames = 0;
  _pressed = false;
  _begun = false;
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

  // The nearest crystal lying in the player's maze (the portal's maze).
  const Mazes::Crystals::Crystal* nearest = nullptr;
  if (cost > carried) {
    Engine::Transform* mazeNode = portal->GetTransform().Parent();
    auto* crystals = mazeNode ? mazeNode->GetGameObject().GetComponent<Mazes::Crystals::CrystalManager>()
                              : nullptr;
    float best = std::numeric_limits<float>::infinity();
    if (crystals)
      for (const Mazes::Crystals::Crystal* crystal : crystals->Crystals()) {
        if (!crystal || !crystal->GetGameObject().ActiveInHierarchy()) continue;
        const float d = FlatDistance(position, crystal->GetTransform().Position());
        if (d < best) {
          best = d;
          nearest = crystal;
        }
      }
  }
  if (nearest) {
    _goal = Goal::Crystal;
    target = nearest->GetTransform().Position();
    return true;
  }
  if (cost > 0 && carried > 0) {
    _goal = Goal::PayPoint;
    target = portal->PayPosition();
    // Standing on the pay point: hold still while the crystals fly to the portal.
    return FlatDistance(position, target) > kPayReach;
  }
  // Nothing to pay with, or nothing left to pay: wait at the portal for it to open.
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
  if (!player || _goal == Goal::Done) return Release();
  if (!player->IsSteeringAllowed()) {
    _goal = Goal::Done;
    return Release();
  }
  if (player->IsDead()) return Release();

  Engine::Vec3 target{0.0f};
  if (!PickTarget(objects, *player, target)) return Release();
  _target = target;
  SteerTowards(player->GetTransform().Position(), target);
}

void Autopilot::SteerTowards(Engine::Vec3 from, Engine::Vec3 to) {
  Engine::Vec3 aim = to;
  const auto& navigation = _scene->System<Engine::NavigationSystem>();
  if (navigation.HasNavMesh() &&
      navigation.CalculatePath(from, to, _corners) != Engine::NavMeshPathStatus::Invalid) {
    for (const Engine::Vec3& corner : _corners) {
      aim = corner;
      if (FlatDistance(from, corner) > kCornerReach) break;
    }
  }
  Engine::Vec2 direction{aim.x - from.x, aim.z - from.z};
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  if (!(length > 0.05f)) return Release();
  direction /= length;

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
