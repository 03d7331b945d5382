#pragma once
// Where the autopilot wants the player to go, and which way to push the finger to get there.
//
// Goals, in order: the player's open portal; its pay point when it carries enough to pay the rest
// of the cost (or when no crystal can safely be reached); the crystal that is cheapest to reach
// safely while it needs more; with nothing to pay, the portal again.
//
// It plays carefully, from what the Perception read this frame: crystals whose way crosses a cone
// or passes near a monster cost more or are skipped; a way to the pay point or the portal that is
// about to enter a cone is walked round through one of the maze's landmarks (crystal and respawn
// points) where one gives a safe start, otherwise it stops out of sight until the cone turns away;
// standing in sight or too near a monster makes it flee, to a landmark it reaches well before the
// nearest monster could, or else along the walkable floor away from it, shunning corners and dead
// ends. Choices are reconsidered a few times a second, not every frame, so the finger does not
// dither; every choice comes from the scene, so a run is repeated exactly for a given seed.
//
// Called once per frame on the main thread, after Perception::Read and before the frame. Paths
// go into one buffer reserved up front: planning allocates nothing per frame after warm-up.
#include <vector>

#include "engine/Math/Vec.h"

namespace Engine {
class Scene;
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

namespace Autoplay {

class Perception;
struct Threat;

class Planner {
 public:
  enum class Goal { None, Crystal, PayPoint, Portal, Done };
  // What the finger does this frame about the monsters.
  enum class Caution { Clear, Waiting, Fleeing };
  // This frame's push: a drag towards `direction` (world x/z as screen x/y, unit length), or the
  // finger lifted.
  struct Move {
    bool Drag = false;
    Engine::Vec2 Direction{0.0f};
  };

  // `perception` is read by every call and must outlive the planner.
  Planner(Engine::Scene& scene, const Perception& perception);

  // A new load: every choice and the crystals left aside belong to the old one.
  void Forget();
  // Whether the player can be steered this frame (the caller lifts the finger when not). Once
  // the game has taken the steering away (the player finished) the planner is done for good;
  // a dead player is waited for.
  bool CanSteer(const Participants::Player::Player* player);
  // The goal for this frame and the push towards it, from `player`'s position.
  Move Plan(const Participants::Player::Player& player);

  Goal CurrentGoal() const { return _goal; }
  Caution CurrentCaution() const { return _caution; }
  // Where the player is sent this frame (its own position when it holds still). [Units: metres]
  Engine::Vec3 Target() const { return _target; }
  // The path last planned: from its first corner to its last. [Units: metres]
  const std::vector<Engine::Vec3>& Corners() const { return _corners; }

  // The path from `from` to `to` into Corners(), or the straight line without a navigation
  // mesh; its flat length in metres. `reaches`, when given, tells whether the path ends where
  // `to` can be picked up.
  float PlanPath(Engine::Vec3 from, Engine::Vec3 to, bool* reaches = nullptr);
  // The worst and the summed (per metre) danger of the planned path, sampled every `spacing`
  // metres from its start as far as `length` metres, each sample judged for when the player
  // gets there. Both are 0 for a path of one corner, a length that is not finite and > 0, or a
  // spacing that is not > 0; a spacing finer than a 4096th of the length is taken as that.
  void PathDanger(float length, float spacing, float& worst, float& sum) const;
  // The crystal of `portal`'s maze cheapest to reach safely from `from`, or null when none can
  // be; the choice is kept for a moment unless it stops lying there.
  const Mazes::Crystals::Crystal* SafestCrystal(Mazes::Portals::Portal& portal, Engine::Vec3 from);

 private:
  struct Blocked {
    const Mazes::Crystals::Crystal* Crystal;
    double Until;  // game seconds
  };

  bool PickTarget(const Participants::Player::Player& player, Engine::Vec3& target);
  bool IsBlocked(const Mazes::Crystals::Crystal* crystal) const;
  void Block(const Mazes::Crystals::Crystal* crystal, double seconds);
  Move Steer(Engine::Vec3 from, Engine::Vec3 to);
  // A landmark of the maze to walk to first when the way to `to` leads into sight; false when
  // none gives a safe start.
  bool Detour(Engine::Vec3 from, Engine::Vec3 to, Engine::Vec3& via);
  // A landmark of the maze the player reaches well before the nearest monster, for flight.
  bool EscapePoint(Engine::Vec3 from, Engine::Vec3& point);
  bool FleeDirection(Engine::Vec3 from, Engine::Vec2& direction);
  static bool IsOpen(const Mazes::Portals::Portal& portal);
  // This frame's reading, as the Perception holds it.
  float Danger(Engine::Vec3 point, float secondsAhead) const;
  const std::vector<Threat>& Threats() const;
  float Speed() const;
  const Mazes::Maze* Maze() const;

  Engine::Scene* _scene;
  const Perception* _perception;
  Goal _goal = Goal::None;
  Caution _caution = Caution::Clear;
  Engine::Vec3 _target{0.0f};
  std::vector<Engine::Vec3> _corners;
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

}  // namespace Autoplay
