#pragma once
// Follows the player at a fixed offset. The swings back after warps and respawns and the flight
// to the finish arrive with the camera and celebration.
#include "engine/Core/Component.h"
#include "engine/Math/Vec.h"

namespace Participants::Player {
class Player;
}

namespace General {

class CameraController final : public Engine::Component {
 public:
  void Init(Participants::Player::Player& player);

  // Authoring.
  void SetOffset(Engine::Vec3 offset) { _offset = offset; }
  Engine::Vec3 Offset() const { return _offset; }

  void Update() override;

 private:
  Engine::Vec3 _offset{0.0f};
  Participants::Player::Player* _player = nullptr;
};

}  // namespace General
