#pragma once
// One footprint on the floor: shown in its participant's colour for `_lifetime` seconds, faded
// out over `_fadeDuration`, then handed back to its pool. Every use sets the full colour again,
// which also undoes the fade of the last use.
#include "engine/Math/Rgba.h"
#include "engine/Math/Vec.h"
#include "engine/Tween/TweenHandle.h"
#include "game/Pooling/PoolObject.h"

namespace Engine {
class SpriteRenderer;
}

namespace Participants {

class Footprint final : public Pooling::PoolObject {
 public:
  // Places the print (world position and rotation) and starts its life.
  void Init(Engine::Vec3 position, Engine::Quat rotation, Engine::Rgba color);

  // Authoring. [Limits: seconds >= 0; NaN and negatives are taken as 0]
  void SetLifetime(float seconds);
  void SetFadeDuration(float seconds);
  void SetSprite(Engine::SpriteRenderer* sprite) { _sprite = sprite; }
  float Lifetime() const { return _lifetime; }
  float FadeDuration() const { return _fadeDuration; }

  void Awake() override;

 private:
  float _lifetime = 1.0f;
  float _fadeDuration = 0.33f;
  Engine::SpriteRenderer* _sprite = nullptr;
  Engine::TweenHandle _fading;
};

}  // namespace Participants
