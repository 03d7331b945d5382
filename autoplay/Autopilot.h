#pragma once
// Plays the player's side of a level through the pointer, as a person would: it taps the start
// screen, then presses, drags towards the next corner of the navigation path to its goal and
// releases. It never moves the player itself, so what it proves is what a finger can do.
//
// Three parts, called in this order by each Step:
//   1. on a new load, each part forgets the old one (and the autopilot listens for the start);
//   2. until the level has begun, the Finger taps the start screen, and nothing else runs;
//   3. the Planner says whether the player can be steered (else the Finger lifts);
//   4. the Perception reads the player's portal, maze, speed and monsters;
//   5. the Planner picks the goal and the push towards it from that reading;
//   6. the Finger drags that way, or lifts.
// Everything it decides comes from the scene, so a run is repeated exactly for a given seed.
//
// Step runs before each Scene::Frame, on the main thread. For tests, balance runs and the
// --autoplay option; the game a person plays does not need it.
#include <cstdint>

#include "autoplay/Finger.h"
#include "autoplay/Perception.h"
#include "autoplay/Planner.h"
#include "content/GameScene.h"
#include "engine/Math/Vec.h"

namespace Engine {
class Scene;
}
namespace General {
class LevelConditionController;
}

namespace Autoplay {

class Autopilot {
 public:
  explicit Autopilot(Engine::Scene& scene);
  ~Autopilot();
  Autopilot(const Autopilot&) = delete;
  Autopilot& operator=(const Autopilot&) = delete;

  // Feeds this frame's pointer to the scene's input. `objects` are those of the current load.
  void Step(const Content::GameScene::Objects& objects);

  // Still at the start screen of the current load.
  bool Starting() const { return _starting; }
  Planner::Goal CurrentGoal() const { return _planner.CurrentGoal(); }
  Planner::Caution CurrentCaution() const { return _planner.CurrentCaution(); }
  // Where the pointer is sent, for diagnostics. [Units: metres]
  Engine::Vec3 Target() const { return _planner.Target(); }
  const Perception& GetPerception() const { return _perception; }
  const Planner& GetPlanner() const { return _planner; }
  const Finger& GetFinger() const { return _finger; }

  // Frames after which an unanswered tap on the start screen begins the level through the level
  // controller itself (a scene without a start screen).
  static constexpr int kStartTapFrames = 10;
  // The frame of the tap: the first frames lay the level out and show the start screen.
  static constexpr int kTapFrame = 2;

 private:
  void Listen(General::LevelConditionController* level);
  void Unsubscribe();

  Engine::Scene* _scene;
  Perception _perception;
  Planner _planner;
  Finger _finger;
  uint64_t _loadCount = UINT64_MAX;
  bool _starting = false;
  int _startFrames = 0;
  bool _begun = false;
  General::LevelConditionController* _level = nullptr;
  uint64_t _begunToken = 0;
};

}  // namespace Autoplay
