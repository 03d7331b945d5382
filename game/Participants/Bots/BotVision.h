#pragma once
// A bot's sight: which crystal to go for next (asked on demand by the brain) and whether a
// monster is in view (a scan every frame while enabled). Walls, a set of physics layers, block
// both.
//
// Monster scan, every frame, over the watched monsters in the order they were added; the aim
// point is one metre above a monster's position and the sight ray always runs the full detection
// radius:
//   out of range              seen -> clear, MonsterLost; the scan ends this frame either way
//   in range, wall on ray     unseen -> the scan ends; seen -> clear, MonsterLost, next monster
//   in range, clear ray       seen -> the scan ends; unseen -> set, MonsterSeen, next monster
// So MonsterSeen and MonsterLost strictly alternate, starting with MonsterSeen; IsMonsterSeen
// changes before each is raised. The list is never cleared: monsters of mazes the bot has left
// stay first and, being out of range, end the scan early.
//
// Disabled on creation; the brain enables it when the bot starts collecting and disables it on
// death. IsMonsterSeen keeps its value meanwhile. Events run on the main thread inside Update;
// handlers may change the world.
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Core/Event.h"
#include "engine/Math/LayerSet.h"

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

  // [Units: metres; Limits: >= 0] Bot::Init passes the level's value.
  void SetCrystalDetectRadius(float crystalDetectRadius) {
    _crystalDetectRadius = crystalDetectRadius;
  }
  void SetEnable(bool isEnabled) { SetEnabled(isEnabled); }
  // The maze the bot is now in: its crystal field replaces the previous one; its monsters are
  // appended to the watched list.
  void IniMazeData(Mazes::Crystals::CrystalManager& crystals,
                   const std::vector<Monsters::Monster*>& monsters);
  // The nearest crystal within the crystal radius (straight-line, 3D; the radius itself counts)
  // other than `lastTarget` (may be null), preferring the nearest one with no wall on the line
  // and falling back to the nearest of all. False, with `found` null, only when there is no
  // candidate at all.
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
  std::vector<Engine::Transform*> _monsters;
  Mazes::Crystals::CrystalManager* _crystals = nullptr;
  bool _isMonsterSeen = false;
  // Reused by every search; keeps its capacity.
  std::vector<Mazes::Crystals::Crystal*> _candidates;
};

}  // namespace Participants::Bots
