#pragma once
// A bot's sight: which crystal to go for next (asked on demand by the brain) and whether a
// monster is in view (a scan every frame while enabled). Walls, a set of physics layers, block
// both.
//
// Monster scan, every frame, over every monster of the maze the bot is in; the aim point is one
// metre above a monster's position and the sight ray always runs the full detection radius. A
// monster is in view when it is within the radius (the radius itself counts) and no wall lies on
// the ray. When the first monster comes into view MonsterSeen names the nearest one in view;
// when the last one leaves it MonsterLost is raised. So the two strictly alternate, starting
// with MonsterSeen, and IsMonsterSeen changes before each is raised. A monster coming into view
// while another is already seen raises nothing: the bot keeps fleeing the first.
//
// Entering a maze replaces the watched monsters with that maze's: monsters left behind are
// never looked at again.
//
// Disabled on creation; the brain enables it when the bot starts collecting and disables it on
// death. IsMonsterSeen keeps its value meanwhile. Events run on the main thread inside Update;
// handlers may change the world.
#include <limits>
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Core/Event.h"
#include "engine/Math/LayerSet.h"
#include "engine/Math/Vec.h"

namespace Engine {
class Transform;
}
namespace Mazes::Crystals {
class Crystal;
class CrystalManager;
}  // namespace Mazes::Crystals
namespace Participants::Monsters {
class Monster;
}

namespace Participants::Bots {

class BotVision final : public Engine::Component {
 public:
  Engine::Event<Engine::Transform&> MonsterSeen;
  Engine::Event<> MonsterLost;

  bool IsMonsterSeen() const { return _isMonsterSeen; }
  // The nearest monster in view at the last scan and its distance in metres (null and
  // infinity when none was, and while disabled).
  Engine::Transform* NearestSeen() const { return _nearestSeen; }
  float NearestSeenDistance() const { return _nearestSeenDistance; }

  // [Units: metres; Limits: >= 0] Bot::Init passes the level's value.
  void SetCrystalDetectRadius(float crystalDetectRadius) {
    _crystalDetectRadius = crystalDetectRadius;
  }
  // Disabling forgets the nearest monster in view (IsMonsterSeen keeps its value).
  void SetEnable(bool isEnabled);
  // The maze the bot is now in: its crystal field and its monsters replace the previous maze's.
  void IniMazeData(Mazes::Crystals::CrystalManager& crystals,
                   const std::vector<Monsters::Monster*>& monsters);
  // The nearest crystal within the crystal radius (straight-line, 3D; the radius itself counts)
  // other than `lastTarget` (may be null), preferring the nearest one with no wall on the line
  // and no watched monster within half the monster radius of it (along the floor), then the nearest
  // with no wall on the line, and falling back to the nearest of all. False, with `found` null,
  // only when there is no candidate at all.
  bool TryFindNearestCrystal(Mazes::Crystals::Crystal* lastTarget,
                             Mazes::Crystals::Crystal*& found);

  // Authoring.
  // [Units: metres; Limits: >= 0] Default 7.5; also the length of the sight ray.
  void SetMonsterDetectRadius(float radius) { _monsterDetectRadius = radius; }
  void SetWallMask(Engine::LayerSet mask) { _wallMask = mask; }
  float CrystalDetectRadius() const { return _crystalDetectRadius; }
  float MonsterDetectRadius() const { return _monsterDetectRadius; }
  Engine::LayerSet WallMask() const { return _wallMask; }
  const std::vector<Engine::Transform*>& Monsters() const { return _monsters; }

  void Awake() override;
  void Update() override;

 private:
  float _crystalDetectRadius = 15.0f;
  float _monsterDetectRadius = 7.5f;
  Engine::LayerSet _wallMask;
  // A maze map holds at most 250 crystal points, and drops lie among them; a maze at most a few
  // monster pairs.
  static constexpr size_t kCandidatesAtLoad = 512;
  static constexpr size_t kMonstersAtLoad = 16;
  std::vector<Engine::Transform*> _monsters;
  Mazes::Crystals::CrystalManager* _crystals = nullptr;
  bool _isMonsterSeen = false;
  Engine::Transform* _nearestSeen = nullptr;
  float _nearestSeenDistance = std::numeric_limits<float>::infinity();
  // Share of the monster radius around a monster within which a crystal waits for a later trip.
  static constexpr float kCrystalClearanceShare = 0.5f;
  bool NearAMonster(Engine::Vec3 point) const;
  // Reused by every search; keeps its capacity.
  std::vector<Mazes::Crystals::Crystal*> _candidates;
};

}  // namespace Participants::Bots
