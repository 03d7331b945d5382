#pragma once
// Plays the player's side of a level through the pointer, as a person would: it taps the start
// screen, then presses, drags towards the next corner of the navigation path to its goal and
// releases. It never moves the player itself, so what it proves is what a finger can do.
//
// Goals, in order: the player's open portal; its pay point when it carries enough to pay the rest
// of the cost (or when no crystal can safely be reached); the crystal that is cheapest to reach
// safely while it needs more; with nothing to pay, the portal again.
//
// It plays carefully, from what the screen shows: every monster of the player's maze, where it
// stands and moves, and its cone (range, opening, catch distance, the walls that cut it, whether
// it is chasing). Crystals whose way crosses a cone or passes near a monster cost more or are
// skipped; a way to the pay point or the portal that is about to enter a cone is walked round
// through one of the maze's landmarks (crystal and respawn points) where one gives a safe start,
// otherwise it stops out of sight until the cone turns away; standing in sight or too near a
// monster makes it flee, to a landmark it reaches well before the nearest monster could, or else
// along the walkable floor away from it, shunning corners and dead ends.
// Everything it decides comes from the scene, so a run is repeated exactly for a given seed.
//
// Step runs before each Scene::Frame, on the main thread. For tests and balance runs; not part of
// the game.
#include <cstdint>
#include <vector>

#include "content/GameScene.h"
#include "engine/Math/Vec.h"

namespace Engine {
class PhysicsWorld;
class Scene;
}  // namespace Engine
namespace General {
class LevelConditionController;
}
namespace Mazes {
class Maze;
}
namespace Mazes::Crystals {
class Crystal;
}
namespace Mazes::Portals {
class Portal;
}
namespace Participants::Player {
class Player;
}
namespace ViewFields {
class MonsterVision;
}

namespace App {

class Autopilot {
 public:
  enum class Goal { None, Start, Crystal, PayPoint, Portal, Done };
  // What the finger does this frame about the monsters.
  enum class Caution { Clear, Waiting, Fleeing };

  explicit Autopilot(Engine::Scene& scene);
  ~Autopilot();
  Autopilot(const Autopilot&) = delete;
  Autopilot& operator=(const Autopilot&) = delete;

  // Feeds this frame's pointer to the scene's input. `objects` are those of the current load.
  void Step(const Content::GameScene::Objects& objects);

  Goal CurrentGoal() const { return _goal; }
  Caution CurrentCaution() const { return _caution; }
  // Where the pointer is sent, for diagnostics. [Units: metres]
  Engine::Vec3 Target() const { return _target; }
  // How dangerous standing at `point` (world, metres) looks from this frame's monsters, if the
  // player got there `secondsAhead` from now: 0 is out of every monster's reach, from
  // kSeenDanger on a monster would see it, from kCaughtDanger on one could catch it. Read after
  // Step.
  float Danger(Engine::Vec3 point, float secondsAhead) const;

  // Frames after which an unanswered tap on the start screen begins the level through the level
  // controller itself (a scene without a start screen).
  static constexpr int kStartTapFrames = 10;
  // The frame of the tap: the first frames lay the level out and show the start screen.
  static constexpr int kTapFrame = 2;
  // [Units: screen pixels] How far from the press point the finger is held while steering.
  static constexpr float kDragRadius = 120.0f;
  static constexpr float kSeenDanger = 1.0f;
  static constexpr float kCaughtDanger = 10.0f;

 private:
  // One monster as the player sees it this frame.
  struct Threat {
    Engine::Vec3 eyes{0.0f};       // world, metres
    Engine::Vec3 velocity{0.0f};   // metres per second, flat
    Engine::Vec3 forward{0.0f};    // flat unit vector the cone points along
    float eyeHeight = 1.2f;        // above the monster's feet, metres
    float range = 12.0f;           // metres
    float halfAngle = 30.0f;       // degrees
    float killRange = 5.0f;        // metres
    float backRange = 2.5f;        // metres
    float huntingSpeed = 7.5f;     // metres per second
    bool chasing = false;          // attention or hunting: it walks at whoever it saw
    bool awake = true;             // landed and roared: its sight is on
    const ViewFields::MonsterVision* vision = nullptr;
  };
  struct Blocked {
    const Mazes::Crystals::Crystal* crystal;
    double until;  // game seconds
  };

  void Reset(const Content::GameScene::Objects& objects);
  void Unsubscribe();
  void ReadThreats(const Mazes::Maze* maze);
  bool PickTarget(const Content::GameScene::Objects& objects, Participants::Player::Player& player,
                  Engine::Vec3& target);
  const Mazes::Crystals::Crystal* SafestCrystal(Mazes::Portals::Portal& portal, Engine::Vec3 from);
  bool IsBlocked(const Mazes::Crystals::Crystal* crystal) const;
  void Block(const Mazes::Crystals::Crystal* crystal, double seconds);
  // The path from `from` to `to` into _corners, or the straight line without a mesh; its length.
  // `reaches`, when given, tells whether the path ends where `to` can be picked up.
  float PlanPath(Engine::Vec3 from, Engine::Vec3 to, bool* reaches = nullptr);
  // The worst and the summed danger of the planned path, sampled every `spacing` metres from its
  // start as far as `length` metres.
  void PathDanger(float length, float spacing, float& worst, float& sum) const;
  void Steer(Engine::Vec3 from, Engine::Vec3 to);
  // A landmark of the maze to walk to first when the way to `to` leads into sight; false when
  // none gives a safe start.
  bool Detour(Engine::Vec3 from, Engine::Vec3 to, Engine::Vec3& via);
  // A landmark of the maze the player reaches well before the nearest monster, for flight.
  bool EscapePoint(Engine::Vec3 from, Engine::Vec3& point);
  bool FleeDirection(Engine::Vec3 from, Engine::Vec2& direction);
  void Drag(Engine::Vec2 direction);
  void Release();
  Mazes::Portals::Portal* PlayerPortal(const Content::GameScene::Objects& objects,
                                       const Participants::Player::Player& player) const;
  static bool IsOpen(const Mazes::Portals::Portal& portal);
  bool Visible(const Threat& threat, Engine::Vec3 eyes, Engine::Vec3 point) const;

  Engine::Scene* _scene;
  const Engine::PhysicsWorld* _physics = nullptr;
  uint64_t _loadCount = UINT64_MAX;
  Goal _goal = Goal::None;
  Caution _caution = Caution::Clear;
  Engine::Vec3 _target{0.0f};
  int _startFrames = 0;
  bool _begun = false;
  General::LevelConditionController* _level = nullptr;
  uint64_t _begunToken = 0;
  bool _pressed = false;
  Engine::Vec2 _pressPoint{0.0f};
  float _speed = 10.0f;  // the player's, metres per second, as last measured
  const Mazes::Maze* _maze = nullptr;  // the player's, this frame
  std::vector<Engine::Vec3> _corners;
  std::vector<Threat> _threats;
  std::vector<Blocked> _blocked;
  const Mazes::Crystals::Crystal* _crystal = nullptr;
  double _crystalPickedAt = -1.0;
  double _waitingSince = -1.0;
  Engine::Vec3 _detour{0.0f};
  bool _hasDetour = false;
  double _detourPickedAt = -1.0;
  Engine::Vec3 _escape{0.0f};
  bool _hasEscape = false;
  double _escapePickedAt = -1.0;
  Engine::Vec2 _fleeDirection{0.0f};
  double _fleeUntil = -1.0;
  // The last time steering towards a crystal got the player nearer to it.
  const Mazes::Crystals::Crystal* _progressCrystal = nullptr;
  float _progressDistance = 0.0f;
  double _progressSince = 0.0;
};

}  // namespace App
