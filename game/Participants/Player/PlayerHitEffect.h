#pragma once
// Plays a burst on every bump of the player into another racer (the player's Hit).
// OnEnable subscribes to Hit, OnDisable removes it.
#include "engine/Core/Component.h"

namespace Engine {
class ParticleSystem;
}

namespace Participants::Player {

class Player;

class PlayerHitEffect final : public Engine::Component {
 public:
  // Authoring.
  void SetPlayer(Player* player) { _player = player; }
  void SetEffect(Engine::ParticleSystem* effect) { _effect = effect; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnHit();

  Player* _player = nullptr;
  Engine::ParticleSystem* _effect = nullptr;
};

}  // namespace Participants::Player
