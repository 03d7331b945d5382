#pragma once
// One way a monster can behave. The brain owns one of each kind as plain values, keeps one current
// in an Engine::StateMachine (see there for when Enter and Exit run) and applies the entered
// state's speed and cone tint. A state is inert until Enter and can be entered again after Exit;
// each Enter starts fresh.
#include "engine/Core/StateMachine.h"
#include "engine/Render/Material.h"

namespace Participants::Monsters {
class MonsterMovement;
}

namespace Participants::Monsters::States {

class MonsterState : public Engine::MachineState {
 public:
  // Stores the mover every routine of the state runs on. The brain calls it once, on its own
  // creation. A null mover leaves the state inert: nothing moves, no routine starts.
  void Init(MonsterMovement* movement) { _movement = movement; }

  // Leaves the monster standing: path cleared, Staying raised.
  void Exit() override;

  // Navigation speed while the state is active, metres per second. [Limits: >= 0]
  float Speed() const { return _speed; }
  void SetSpeed(float metresPerSecond) { _speed = metresPerSecond; }
  // Whose colour tints the cone while the state is active; no tint when null.
  const Engine::MaterialPtr& FovMaterial() const { return _fovMaterial; }
  void SetFovMaterial(Engine::MaterialPtr material) { _fovMaterial = std::move(material); }

 protected:
  MonsterState() = default;
  MonsterState(const MonsterState&) = default;
  MonsterState& operator=(const MonsterState&) = default;

  MonsterMovement* Movement() const { return _movement; }

 private:
  Engine::MaterialPtr _fovMaterial;
  float _speed = 0.0f;
  MonsterMovement* _movement = nullptr;
};

}  // namespace Participants::Monsters::States
