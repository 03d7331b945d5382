#pragma once
// Plays the player's side of a level through the pointer, as a person would: it taps the start
// screen, then presses, drags towards the next corner of the navigation path to its goal and
// releases. It never moves the player itself, so what it proves is what a finger can do.
//
// Goals, in order: the player's open portal; its pay point when it carries enough to pay the rest
// of the cost (or when nothing more lies in the maze); the nearest crystal while it needs more;
// with nothing to pay, the portal again. Step runs before each Scene::Frame, on the main thread.
// For tests and balance runs; not part of the game.
#include <cstdint>
#include <vector>

#include "content/GameScene.h"
#include "engine/Math/Vec.h"

namespace Engine {
class Scene;
}
namespace General {
class LevelConditionController;
}
namespace Mazes::Portals {
class Portal;
}
namespace Participants::Player {
class Player;
}

namespace App {

class Autopilot {
 public:
  enum class Goal { None, Start, Crystal, PayPoint, Portal, Done };

  explicit Autopilot(Engine::Scene& scene);
  ~Autopilot();
  Autopilot(const Autopilot&) = delete;
  Autopilot& operator=(const Autopilot&) = delete;

  // Feeds this frame's pointer to the scene's input. `objects` are those of the current load.
  void Step(const Content::GameScene::Objects& objects);

  Goal CurrentGoal() const { return _goal; }
  // Where the pointer is sent, for diagnostics. [Units: metres]
  Engine::Vec3 Target() const { return _target; }
  // Frames after which an unanswered tap on the start screen begins the level through the level
  // controller itself (a scene without a start screen).
  static constexpr int kStartTapFrames = 10;
  // The frame of the tap: the first frames lay the level out and show the start screen.
  static constexpr int kTapFrame = 2;
  // [Units: screen pixels] How far from the press point the finger is held while steering.
  static constexpr float kDragRadius = 120.0f;

 private:
  void Reset(const Content::GameScene::Objects& objects);
  void Unsubscribe();
  bool PickTarget(const Content::GameScene::Objects& objects, Participants::Player::Player& player,
                  Engine::Vec3& target);
  void SteerTowards(Engine::Vec3 from, Engine::Vec3 to);
  void Release();
  Mazes::Portals::Portal* PlayerPortal(const Content::GameScene::Objects& objects,
                                       const Participants::Player::Player& player) const;
  static bool IsOpen(const Mazes::Portals::Portal& portal);

  Engine::Scene* _scene;
  uint64_t _loadCount = UINT64_MAX;
  Goal _goal = Goal::None;
  Engine::Vec3 _target{0.0f};
  int _startFrames = 0;
  bool _begun = false;
  General::LevelConditionController* _level = nullptr;
  uint64_t _begunToken = 0;
  bool _pressed = false;
  Engine::Vec2 _pressPoint{0.0f};
  std::vector<Engine::Vec3> _corners;
};

}  // namespace App
