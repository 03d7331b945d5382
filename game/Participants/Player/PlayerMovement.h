#pragma once
// The player's steering: every dragging frame turns the figure a share of the way towards the
// drag direction and steps it along the navigation mesh at a constant speed. Screen right is
// world +x, screen up is world +z; the length of the drag does not matter.
//
// Callbacks: Awake fetches its scene's InputManager (the input manager must already exist);
// OnEnable subscribes to the five input events and to the participant's Died, OnDisable removes
// exactly those. Touched stores the press point; DragStarted raises Moving; Dragging steers;
// DragStopped, Released and Died raise Staying. While the component is disabled (dead, finished)
// presses are not seen, so the next drag is measured from the last press seen while enabled.
#include "engine/Core/GameObject.h"
#include "engine/Math/Vec.h"
#include "game/Participants/MovementController.h"

namespace Engine {
class Transform;
}

namespace Participants {
class Participant;
}

namespace Participants::Player {

class InputManager;

class PlayerMovement final : public MovementController {
 public:
  // Authoring.
  // [Units: metres per second; Limits: >= 0] Ground speed while dragging. Default 10.
  void SetMoveSpeed(float speed) { _speed = speed; }
  float MoveSpeed() const { return _speed; }
  // [Limits: 0..1] Share of the remaining turn applied per dragging frame. Default 0.1.
  void SetRotationSpeed(float factor) { _rotationSpeed = factor; }
  // The node turned to face the motion.
  void SetPlayerNode(Engine::Transform* node) { _player = node; }
  void SetParticipant(Participant* participant) { _participant = participant; }
  Engine::Vec2 PressPosition() const { return _start; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnTouched(Engine::Vec2 position);
  void OnDragStarted();
  void OnDragging(Engine::Vec2 position);
  void OnDragStopped();
  void OnReleased();
  void OnParticipantDied(Participant& participant);

  float _speed = 10.0f;
  float _rotationSpeed = 0.1f;
  Engine::Transform* _player = nullptr;
  Participant* _participant = nullptr;
  Engine::Vec2 _start{0.0f, 0.0f};
  // The input manager lives on another object, which a scene unload may take first.
  Engine::WeakRef<InputManager> _input;
};

}  // namespace Participants::Player
