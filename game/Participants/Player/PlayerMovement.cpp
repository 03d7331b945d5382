/*
 * Steers from the offset between the pointer and the stored press point, normalised and laid on
 * the ground plane. No destination is set: the agent gets one small step per Dragging event, so
 * motion ends when those events do. Moving and Staying only inform listeners and do not themselves
 * move or halt the agent.
 */
#include "game/Participants/Player/PlayerMovement.h"

#include <cmath>

#include "engine/Core/Time.h"
#include "engine/Core/Transform.h"
#include "engine/Math/MathUtil.h"
#include "engine/Navigation/NavMeshAgent.h"
#include "game/Participants/Participant.h"
#include "game/Participants/Player/InputManager.h"

namespace Participants::Player {

void PlayerMovement::Awake() {
  MovementController::Awake();
  _input = InputManager::Of(GetScene());
}

void PlayerMovement::OnEnable() {
  if (InputManager* input = _input.Get()) {
    input->Touched.Subscribe(this, &PlayerMovement::OnTouched);
    input->DragStarted.Subscribe(this, &PlayerMovement::OnDragStarted);
    input->Dragging.Subscribe(this, &PlayerMovement::OnDragging);
    input->DragStopped.Subscribe(this, &PlayerMovement::OnDragStopped);
    input->Released.Subscribe(this, &PlayerMovement::OnReleased);
  }
  if (_participant) _participant->Died.Subscribe(this, &PlayerMovement::OnParticipantDied);
}

void PlayerMovement::OnDisable() {
  // If the input manager was destroyed first, its events went with it and there is nothing to
  // remove.
  if (InputManager* input = _input.Get()) {
    input->Touched.Unsubscribe(this, &PlayerMovement::OnTouched);
    input->DragStarted.Unsubscribe(this, &PlayerMovement::OnDragStarted);
    input->Dragging.Unsubscribe(this, &PlayerMovement::OnDragging);
    input->DragStopped.Unsubscribe(this, &PlayerMovement::OnDragStopped);
    input->Released.Unsubscribe(this, &PlayerMovement::OnReleased);
  }
  if (_participant) _participant->Died.Unsubscribe(this, &PlayerMovement::OnParticipantDied);
}

void PlayerMovement::OnTouched(Engine::Vec2 position) {
  _start = position;
}

void PlayerMovement::OnDragStarted() {
  OnMoving();
}

void PlayerMovement::OnDragging(Engine::Vec2 position) {
  Engine::Vec2 d = position - _start;
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  // A non-finite pointer would poison the rotation and the agent; such a frame steers nothing.
  if (!(length > 0.0f) || !std::isfinite(length)) return;
  // A press at (100, 100) and a pointer at (130, 140) give d = (30, 40) and length 50, hence
  // direction (0.6, 0, 0.8).
  d /= length;
  const Engine::Vec3 direction{d.x, 0.0f, d.y};
  if (_player) {
    const Engine::Quat look = Engine::Math::LookRotation(direction);
    // At 0.1, a remaining turn of 90 degrees becomes 81 after one dragging frame and 72.9 after
    // two.
    _player->SetRotation(Engine::Math::Slerp(_player->Rotation(), look, _rotationSpeed));
  }
  // Scaling by the frame time keeps ground speed independent of frame rate: 10 m/s over 0.02 s is
  // a 0.2 m step.
  if (_agent) _agent->Move(direction * (_speed * GetTime().DeltaTime()));
}

void PlayerMovement::OnDragStopped() {
  OnStaying();
}

void PlayerMovement::OnReleased() {
  // Also raised after a tap that never became a drag, so listeners must accept Staying without a
  // preceding Moving.
  OnStaying();
}

void PlayerMovement::OnParticipantDied(Participant& /*participant*/) {
  // Player switches this component off on death, after which a release goes unheard, so the stop
  // is announced here.
  OnStaying();
}

}  // namespace Participants::Player
