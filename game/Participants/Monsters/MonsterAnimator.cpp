/*
 * Translates movement and vision events into animator parameters and passes named animation events
 * back to the monster. Start freezes playback until Fallen; the resumed animation then leads to
 * OnRaged, which calls Monster::Begin. Movement and vision events can arrive before Start has
 * found the animator, so their handlers test it for null.
 */
#include "game/Participants/Monsters/MonsterAnimator.h"

#include "engine/Animation/Animator.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Monsters/MonsterMovement.h"
#include "game/ViewFields/MonsterVision.h"

namespace Participants::Monsters {

namespace {

// The strings must match the parameter names in the animation controller; the setters take the
// hashes.
struct Parameters {
  int IsMoving = Engine::Animator::StringToHash("IsMoving");
  int Attack = Engine::Animator::StringToHash("Attack");
  int TargetSeen = Engine::Animator::StringToHash("TargetSeen");
};

// Hashed once, on first use.
const Parameters& Ids() {
  static const Parameters ids;
  return ids;
}

}  // namespace

void MonsterAnimator::OnEnable() {
  if (_movement) {
    _movement->Moving.Subscribe(this, &MonsterAnimator::OnMoving);
    _movement->Staying.Subscribe(this, &MonsterAnimator::OnStaying);
  }
  if (_vision) {
    _vision->Attacking.Subscribe(this, &MonsterAnimator::OnAttacking);
    _vision->TargetFound.Subscribe(this, &MonsterAnimator::OnTargetFound);
    _vision->TargetLost.Subscribe(this, &MonsterAnimator::OnTargetLost);
  }
}

void MonsterAnimator::OnDisable() {
  if (_movement) {
    _movement->Moving.Unsubscribe(this, &MonsterAnimator::OnMoving);
    _movement->Staying.Unsubscribe(this, &MonsterAnimator::OnStaying);
  }
  if (_vision) {
    _vision->Attacking.Unsubscribe(this, &MonsterAnimator::OnAttacking);
    _vision->TargetFound.Unsubscribe(this, &MonsterAnimator::OnTargetFound);
    _vision->TargetLost.Unsubscribe(this, &MonsterAnimator::OnTargetLost);
  }
}

void MonsterAnimator::Start() {
  _animator = GetComponent<Engine::Animator>();
  if (_monster) _monster->Fallen.Subscribe(this, &MonsterAnimator::OnFallen);
  _isRaged = false;
  if (_animator) _animator->SetSpeed(0.0f);
}

void MonsterAnimator::OnFallen() {
  // Subscribed in Start only when _monster is set, so it is not null here; the drop is awaited
  // just once.
  _monster->Fallen.Unsubscribe(this, &MonsterAnimator::OnFallen);
  if (_animator) _animator->SetSpeed(1.0f);
}

void MonsterAnimator::OnMoving() {
  if (_animator) _animator->SetBool(Ids().IsMoving, true);
}

void MonsterAnimator::OnStaying() {
  if (_animator) _animator->SetBool(Ids().IsMoving, false);
}

void MonsterAnimator::OnAttacking() {
  if (!_animator) return;
  // The layer stays at full weight until the attack animation's OnAttacked event lowers it to 0.
  _animator->SetLayerWeight(AttackLayer, 1.0f);
  _animator->SetTrigger(Ids().Attack);
}

void MonsterAnimator::OnTargetFound(Participant& /*target*/) {
  // The interval counts from the last accepted sighting: at 7 s, a sighting at 0 s triggers the
  // reaction, one at 5 s is ignored without extending the wait, and one at 8 s triggers it again.
  if (_isRaged) return;
  if (_animator) _animator->SetTrigger(Ids().TargetSeen);
  _isRaged = true;
  StartRoutine(RageRestoreRoutine());
}

void MonsterAnimator::OnTargetLost() {
  if (!_animator) return;
  // A trigger not yet consumed could otherwise start its animation after the target is gone.
  _animator->ResetTrigger(Ids().Attack);
  _animator->ResetTrigger(Ids().TargetSeen);
}

Engine::Routine MonsterAnimator::RageRestoreRoutine() {
  co_await Engine::Seconds{_rageInterval};
  _isRaged = false;
}

void MonsterAnimator::OnAttacked() {
  if (_animator) _animator->SetLayerWeight(AttackLayer, 0.0f);
}

void MonsterAnimator::OnRaged() {
  if (_monster) _monster->Begin();
}

bool MonsterAnimator::HandleMessage(std::string_view name) {
  if (name == "OnRaged") {
    OnRaged();
    return true;
  }
  if (name == "OnAttacked") {
    OnAttacked();
    return true;
  }
  return false;
}

}  // namespace Participants::Monsters
