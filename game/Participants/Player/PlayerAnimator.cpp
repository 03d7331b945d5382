/*
 * Connects the inherited animation handlers to a movement controller and a player while the
 * component is enabled; a null source is skipped. Both pointers must stay the same between
 * OnEnable and OnDisable, or the removal would go to the wrong object.
 */
#include "game/Participants/Player/PlayerAnimator.h"

#include "game/Participants/MovementController.h"
#include "game/Participants/Player/Player.h"

namespace Participants::Player {

void PlayerAnimator::OnEnable() {
  if (_movementController) {
    // The handlers are protected members of the base, so they must be named through
    // PlayerAnimator, yet the resulting pointers have the base's member type. The explicit
    // template argument states that type.
    _movementController->Moving.Subscribe<ParticipantAnimator>(this, &PlayerAnimator::OnMoving);
    _movementController->Staying.Subscribe<ParticipantAnimator>(this, &PlayerAnimator::OnStaying);
  }
  if (_player) {
    _player->Died.Subscribe<ParticipantAnimator>(this, &PlayerAnimator::OnDied);
    _player->Respawned.Subscribe<ParticipantAnimator>(this, &PlayerAnimator::OnRespawned);
    _player->Finished.Subscribe<ParticipantAnimator>(this, &PlayerAnimator::OnFinished);
  }
}

void PlayerAnimator::OnDisable() {
  if (_movementController) {
    _movementController->Moving.Unsubscribe<ParticipantAnimator>(this, &PlayerAnimator::OnMoving);
    _movementController->Staying.Unsubscribe<ParticipantAnimator>(this, &PlayerAnimator::OnStaying);
  }
  if (_player) {
    _player->Died.Unsubscribe<ParticipantAnimator>(this, &PlayerAnimator::OnDied);
    _player->Respawned.Unsubscribe<ParticipantAnimator>(this, &PlayerAnimator::OnRespawned);
    _player->Finished.Unsubscribe<ParticipantAnimator>(this, &PlayerAnimator::OnFinished);
  }
}

}  // namespace Participants::Player
