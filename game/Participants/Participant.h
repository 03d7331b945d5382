#pragma once
// What every racer shares: its team, death, respawn, warping between mazes and finishing.
// This covers the life of a participant that the level spine relies on; its movement controller,
// crystal collector and dropper, model and effects join it with their own Parts.
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Core/Event.h"
#include "engine/Math/Vec.h"
#include "game/General/Team.h"

namespace Engine {
class Collider;
}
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

class Participant : public Engine::Component {
 public:
  ~Participant() override = 0;

  // All raised on the main thread; handlers may change the world.
  Engine::Event<Participant&> Died;
  Engine::Event<> Respawned;
  Engine::Event<Participant&> Warped;
  Engine::Event<Participant&> Finished;
  Engine::Event<Mazes::Crystals::CrystalManager&, const std::vector<Monsters::Monster*>&,
                Mazes::Portals::Portal&>
      MazeInited;

  General::Team Team() const { return _team; }
  bool IsDead() const { return _isDead; }

  // Called once right after spawning.
  void Init(General::Team team, const General::StickmanColors& colors, int agentPriority);
  // The maze the participant is now in; `monsters` is the maze's own list, shared by everyone.
  void InitMaze(Mazes::Crystals::CrystalManager& crystals,
                const std::vector<Monsters::Monster*>& monsters, Mazes::Portals::Portal& portal);
  virtual void Begin();
  void WarpTo(Engine::Vec3 position);
  void Die();
  void Respawn(Engine::Vec3 position);
  // [Limits: place 1..4; others throw std::out_of_range "Invalid place number" and change nothing]
  void Finish(int place);

  void SetImmortalDelay(float seconds) { _immortalDelay = seconds; }
  void SetCollider(Engine::Collider* collider) { _collider = collider; }

 protected:
  Participant() = default;

 private:
  Engine::Routine Immortality();
  // Until the movement controllers exist the participant is placed directly; with an agent on
  // the object the agent is warped so the crowd knows the new position.
  void PlaceAt(Engine::Vec3 position);

  float _immortalDelay = 1.5f;
  Engine::Collider* _collider = nullptr;
  bool _isImmortal = false;
  bool _isDead = false;
  General::Team _team = General::Team::PlayerTeam;
};

}  // namespace Participants
