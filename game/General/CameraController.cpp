#include "game/General/CameraController.h"

#include "game/Participants/Player/Player.h"

namespace General {

void CameraController::Init(Participants::Player::Player& player) {
  _player = &player;
  GetTransform().SetPosition(player.GetTransform().Position() + _offset);
  SetEnabled(true);
}

void CameraController::Update() {
  if (_player) GetTransform().SetPosition(_player->GetTransform().Position() + _offset);
}

}  // namespace General
