#pragma once
// What every racer shares: its team, death, respawn, warping between mazes, a short spell of
// immortality and finishing; the player and the bots derive from it.
//
// Who calls what: the spawner Init's it once right after spawning and Begin's it when the level
// begins; a maze InitMaze's it on every entry; a portal WarpTo's it; a monster's vision Die's it;
// the respawn manager Respawn's it; the finish Finish'es it. Main thread only.
//
// Events, raised synchronously; handlers may change the world:
//   Died       last step of Die: collider off, IsDead set, model hidden, movement disabled
//   Respawned  last step of Respawn: alive, movement enabled and immortal again, so a Die from a
//              handler does nothing
//   Warped     after the body stands on the new point, before immortality starts
//   Finished   after the place banner is shown and the crystal count is reset
//   MazeInited after the collector's portal is set to the new maze's portal
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Core/Event.h"
#include "engine/Math/Vec.h"
#include "game/General/Team.h"
#include "game/Participants/DieEffect.h"
#include "game/Participants/FinishBanner.h"
#include "game/Participants/SpawnEffect.h"

namespace Engine {
class Collider;
class SkinnedModelRenderer;
}  // namespace Engine
namespace General {
class StickmanColors;
}
namespace Mazes::Crystals {
class CrystalManager;
}
namespace Mazes::Portals {
class Portal;
}
namespace Participants::Monsters {
class Monster;
}

namespace Participants {

class CrystalCollector;
class CrystalDropper;
class FootprintController;
class MovementController;

class Participant : public Engine::Component {
 public:
  ~Participant() override = 0;

  Engine::Event<Participant&> Died;
  Engine::Event<> Respawned;
  Engine::Event<Participant&> Warped;
  Engine::Event<Participant&> Finished;
  Engine::Event<Mazes::Crystals::CrystalManager&, const std::vector<Monsters::Monster*>&,
                Mazes::Portals::Portal&>
      MazeInited;

  General::Team Team() const { return _team; }
  bool IsDead() const { return _isDead; }
  bool IsImmortal() const { return _isImmortal; }
  // The participant's crystals; null on a template built without them.
  CrystalCollector* Collector() const { return _collector; }
  CrystalDropper* Dropper() const { return _dropper; }

  // Called once right after spawning: finds the movement controller, sets the avoidance
  // priority [Limits: 0..99, lower is more important], the team and its colours, and plays the
  // spawn effect.
  void Init(General::Team team, const General::StickmanColors& colors, int agentPriority);
  // The maze the participant is now in; `monsters` is the maze's own list, shared by everyone.
  void InitMaze(Mazes::Crystals::CrystalManager& crystals,
                const std::vector<Monsters::Monster*>& monsters, Mazes::Portals::Portal& portal);
  // The level has begun: immortal for ImmortalDelay seconds. Overrides call this first.
  virtual void Begin();
  // Stands the participant on `position` (world, metres) at once and makes it immortal.
  void WarpTo(Engine::Vec3 position);
  // Caught; ignored while immortal.
  void Die();
  // Back to life at `position` (world, metres), immortal again.
  void Respawn(Engine::Vec3 position);
  // [Limits: place 1..4; others throw std::out_of_range "Invalid place number" and change nothing]
  void Finish(int place);

  float ImmortalDelay() const { return _immortalDelay; }
  const FinishBanner& GetFinishBanner() const { return _finishBanner; }

  // Authoring. [Units: seconds; Limits: >= 0] Default 1.5.
  void SetImmortalDelay(float seconds) { _immortalDelay = seconds; }
  void SetCollider(Engine::Collider* collider) { _collider = collider; }
  void SetSkinnedModel(Engine::SkinnedModelRenderer* model) { _skinnedModel = model; }
  void SetCrystals(CrystalCollector* collector, CrystalDropper* dropper) {
    _collector = collector;
    _dropper = dropper;
  }
  void SetFootprintController(FootprintController* footprints) {
    _footprintController = footprints;
  }
  FinishBanner& EditFinishBanner() { return _finishBanner; }
  SpawnEffect& EditSpawnEffect() { return _spawnEffect; }
  DieEffect& EditDieEffect() { return _dieEffect; }

 protected:
  Participant() = default;

  // Found by Init on the participant's own object; null before Init or on a template without
  // one (the participant then places its object directly).
  Participants::MovementController* MovementController() const { return _movementController; }

 private:
  Engine::Routine Immortality();
  void PlaceAt(Engine::Vec3 position);

  float _immortalDelay = 1.5f;
  FinishBanner _finishBanner;
  Engine::SkinnedModelRenderer* _skinnedModel = nullptr;
  Engine::Collider* _collider = nullptr;
  CrystalCollector* _collector = nullptr;
  CrystalDropper* _dropper = nullptr;
  FootprintController* _footprintController = nullptr;
  SpawnEffect _spawnEffect;
  DieEffect _dieEffect;

  Participants::MovementController* _movementController = nullptr;
  bool _isImmortal = false;
  bool _isDead = false;
  General::Team _team = General::Team::PlayerTeam;
};

}  // namespace Participants
