/*
 * Subscribes to its own life events to decide when the movement component may run, and filters
 * trigger contacts by layer. The steering permission starts true and is only ever cleared, so it
 * outlasts any later death and respawn.
 */
#include "game/Participants/Player/Player.h"

#include "engine/Physics/Collider.h"
#include "game/Participants/MovementController.h"

namespace Participants::Player {

void Player::OnEnable() {
  Died.Subscribe(this, &Player::OnDied);
  Respawned.Subscribe(this, &Player::OnRespawned);
  Finished.Subscribe(this, &Player::OnFinished);
}

void Player::OnDisable() {
  Died.Unsubscribe(this, &Player::OnDied);
  Respawned.Unsubscribe(this, &Player::OnRespawned);
  Finished.Unsubscribe(this, &Player::OnFinished);
}

void Player::OnTriggerEnter(Engine::Collider& other) {
  if (other.Layer() == _participantLayer) Hit.Raise();
}

void Player::OnDied(Participant& /*participant*/) {
  SetSteering(false);
}

void Player::OnRespawned() {
  if (_isEnable) SetSteering(true);
}

void Player::OnFinished(Participant& /*participant*/) {
  _isEnable = false;
  SetSteering(false);
}

void Player::SetSteering(bool on) {
  // Toggles the component itself, unlike MovementController::Disable, which stops the agent.
  // Before Init has found a controller this does nothing.
  if (auto* movement = MovementController()) movement->SetEnabled(on);
}

}  // namespace Participants::Player
