#pragma once
// The stars over a stunned bot: shown at full size when the stun starts, shrunk away over half a
// second when the stun enters its closing time or the bot dies. OnEnable subscribes to the bot's
// Stunned, StunPreFinished and Died; OnDisable removes the same.
#include "engine/Core/Component.h"
#include "engine/Math/Vec.h"
#include "engine/Tween/TweenHandle.h"

namespace Engine {
class ParticleSystem;
}
namespace Participants {
class Participant;
}

namespace Participants::Bots {

class Bot;

class StunEffect final : public Engine::Component {
 public:
  static constexpr float kShrinkDuration = 0.5f;  // seconds

  // Authoring.
  void SetEffect(Engine::ParticleSystem* effect) { _effect = effect; }
  void SetBot(Bot* bot) { _bot = bot; }

  void OnEnable() override;
  void OnDisable() override;
  // Records the node's local scale as the full size.
  void Start() override;

 private:
  void OnStunned();
  void OnStunPreFinished();
  void OnDied(Participant& /*participant*/) { OnStunPreFinished(); }

  Engine::ParticleSystem* _effect = nullptr;
  Bot* _bot = nullptr;
  Engine::Vec3 _size{1.0f};
  Engine::TweenHandle _shrinking;
};

}  // namespace Participants::Bots
