#pragma once
// What the autopilot sees of the level each frame, as a careful player reads the screen: the
// portal it is working towards, the maze that portal stands in, the player's running speed and
// every monster of that maze with its cone (range, opening, catch distance, whether it is
// chasing), and from those how dangerous a spot on the floor looks.
//
// Read runs once per frame on the main thread, before the frame, after the player was found
// alive and steerable; every query answers from that reading until the next one. Its pointers
// belong to the load they were read in: Forget drops them when the scene is reloaded.
#include <vector>

#include "content/GameScene.h"
#include "engine/Math/LayerSet.h"
#include "engine/Math/Vec.h"

namespace Engine {
class PhysicsWorld;
class Scene;
}  // namespace Engine
namespace Mazes {
class Maze;
}
namespace Mazes::Portals {
class Portal;
}
namespace Participants::Player {
class Player;
}

namespace Autoplay {

// One monster as the player sees it this frame.
struct Threat {
  Engine::Vec3 Eyes{0.0f};      // world, metres
  Engine::Vec3 Velocity{0.0f};  // metres per second, flat
  Engine::Vec3 Forward{0.0f};   // flat unit vector the cone points along
  float EyeHeight = 1.2f;       // above the monster's feet, metres
  float Range = 12.0f;          // metres
  float HalfAngle = 30.0f;      // degrees
  float KillRange = 5.0f;       // metres
  float BackRange = 2.5f;       // metres
  float HuntingSpeed = 7.5f;    // metres per second
  bool Chasing = false;         // attention or hunting: it walks at whoever it saw
  bool Awake = true;            // landed and roared: its sight is on
  // The layers whose colliders cut the cone; without a physics world nothing hides the player.
  Engine::LayerSet Obstacles;
};

class Perception {
 public:
  // From this danger on a monster would see the spot; from kCaughtDanger on one could catch the
  // player there.
  static constexpr float kSeenDanger = 1.0f;
  static constexpr float kCaughtDanger = 10.0f;
  // How far ahead a monster's motion and turning are carried. [Units: seconds]
  static constexpr float kPredictSeconds = 0.6f;

  explicit Perception(Engine::Scene& scene);

  // A new load: what was seen belongs to the old one. The player's speed is kept, since every
  // level's player runs at the one authored pace until measured again.
  void Forget();
  // This frame's view from the player's side of the level.
  void Read(const Content::GameScene::Objects& objects, const Participants::Player::Player& player);
  // The monsters to judge by, in place of those read from a maze (small scenes in tests).
  void SetThreats(const std::vector<Threat>& threats);

  // The player's team's first portal in chain order that still stands (the one the player works
  // towards), and the maze it stands in; null once every maze is behind the player.
  static Mazes::Portals::Portal* PlayerPortal(const Content::GameScene::Objects& objects,
                                              const Participants::Player::Player& player);
  Mazes::Portals::Portal* Portal() const { return _portal; }
  const Mazes::Maze* Maze() const { return _maze; }
  const std::vector<Threat>& Threats() const { return _threats; }
  // The player's, as last measured moving. [Units: metres per second; > 0]
  float PlayerSpeed() const { return _speed; }

  // How dangerous standing at `point` (world, metres) looks if the player got there
  // `secondsAhead` from now (clamped to [0, kPredictSeconds]): 0 is out of every monster's
  // reach, the scale is that of kSeenDanger and kCaughtDanger, summed over the monsters.
  float Danger(Engine::Vec3 point, float secondsAhead) const;

 private:
  void ReadThreats(const Mazes::Maze* maze);
  bool Visible(const Threat& threat, Engine::Vec3 eyes, Engine::Vec3 point) const;

  Engine::Scene* _scene;
  const Engine::PhysicsWorld* _physics = nullptr;
  Mazes::Portals::Portal* _portal = nullptr;
  const Mazes::Maze* _maze = nullptr;
  std::vector<Threat> _threats;
  float _speed = 10.0f;
};

}  // namespace Autoplay
