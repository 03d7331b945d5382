#include "game/Participants/Footprint.h"

#include <cmath>

#include "engine/Render/SpriteRenderer.h"
#include "engine/Tween/Tween.h"

namespace Participants {

namespace {
float Seconds(float s) {
  return std::isfinite(s) && s > 0.0f ? s : 0.0f;
}
}  // namespace

void Footprint::Awake() {
  // Its life: one sequence of an interval and a fade.
  Engine::Tween::Reserve(GetScene(), 1, 1);
}

void Footprint::SetLifetime(float seconds) {
  _lifetime = Seconds(seconds);
}
void Footprint::SetFadeDuration(float seconds) {
  _fadeDuration = Seconds(seconds);
}

void Footprint::Init(Engine::Vec3 position, Engine::Quat rotation, Engine::Rgba color) {
  GetTransform().SetPositionAndRotation(position, rotation);
  // A print taken again before its fade ended must not be sent back by the old sequence.
  _fading.Kill();
  if (!_sprite) {
    OnUsed();
    return;
  }
  _sprite->SetColor(color);
  _fading = Engine::Tween::Sequence(GetScene())
                .AppendInterval(_lifetime)
                .Append(Engine::Tween::Fade(*_sprite, 0.0f, _fadeDuration))
                .OnComplete([this] { OnUsed(); })
                .SetLink(GetGameObject());
}

}  // namespace Participants
