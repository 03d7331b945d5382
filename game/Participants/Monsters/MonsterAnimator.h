#pragma once
// Drives the monster's animation controller from its movement and its vision, and lets the
// animations start the monster: the landing animation's OnRaged event is the only thing that
// begins a monster, and the attack animation's OnAttacked event lowers the attack layer again.
//
// Lifecycle:
//   OnEnable    subscribes to Moving and Staying of the mover and to Attacking, TargetFound and
//               TargetLost of the vision; OnDisable removes all five.
//   Start       finds the Animator on this object, waits for the monster's Fallen and freezes the
//               animation (speed 0) so the model holds its falling pose.
//   Fallen      plays the animation on (speed 1); the landing leads to OnRaged.
// Animation events arrive by name through HandleMessage, from the animator's update.
#include <string_view>

#include "engine/Core/Component.h"

namespace Engine {
class Animator;
}
namespace Participants {
class Participant;
}
namespace ViewFields {
class MonsterVision;
}

namespace Participants::Monsters {

class Monster;
class MonsterMovement;

class MonsterAnimator final : public Engine::Component {
 public:
  // The controller layer that carries the attack.
  static constexpr int AttackLayer = 1;

  // Seconds during which a further sighting plays no new reaction. [Limits: >= 0] [Default: 7]
  void SetRageInterval(float seconds) { _rageInterval = seconds; }
  float RageInterval() const { return _rageInterval; }
  void SetMovement(MonsterMovement* movement) { _movement = movement; }
  void SetVision(ViewFields::MonsterVision* vision) { _vision = vision; }
  void SetMonster(Monster* monster) { _monster = monster; }
  bool IsRaged() const { return _isRaged; }

  // Animation events.
  void OnRaged();
  void OnAttacked();
  bool HandleMessage(std::string_view name) override;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void OnFallen();
  void OnMoving();
  void OnStaying();
  void OnAttacking();
  void OnTargetFound(Participant& target);
  void OnTargetLost();
  Engine::Routine RageRestoreRoutine();

  float _rageInterval = 7.0f;
  MonsterMovement* _movement = nullptr;
  ViewFields::MonsterVision* _vision = nullptr;
  Monster* _monster = nullptr;
  bool _isRaged = false;
  Engine::Animator* _animator = nullptr;
};

}  // namespace Participants::Monsters
