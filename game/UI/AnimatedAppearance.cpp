#include "game/UI/AnimatedAppearance.h"

#include <cmath>

#include "engine/Animation/Animator.h"
#include "engine/Animation/ClipPlayer.h"
#include "engine/Core/GameObject.h"
#include "engine/Math/MathUtil.h"
#include "engine/UI/Graphic.h"

namespace UI {

void AnimatedAppearance::SetBackdrop(Engine::Graphic* backdrop, float shownAlpha) {
  _backdrop = backdrop;
  _backdropAlpha = Engine::Math::Clamp01(shownAlpha);
}

void AnimatedAppearance::Awake() {
  _animator = GetComponent<Engine::Animator>();
  _clipPlayer = GetComponent<Engine::ClipPlayer>();
}

void AnimatedAppearance::Start() {
  float visibility = 0.0f;
  Evaluate(visibility);
  Apply(visibility);
}

void AnimatedAppearance::LateUpdate() {
  float visibility = 0.0f;
  if (Evaluate(visibility)) Apply(visibility);
}

bool AnimatedAppearance::Evaluate(float& visibility) const {
  if (_animator) {
    const Engine::AnimatorStateInfo info = _animator->GetCurrentStateInfo(0);
    for (const StatePose& pose : _poses) {
      if (!info.IsName(pose.State)) continue;
      const float t = Engine::Math::Clamp01(info.NormalizedTime);
      visibility = pose.From + (pose.To - pose.From) * t;
      return true;
    }
    return false;
  }
  if (_clipPlayer) {
    visibility = _clipPlayer->IsPlaying() || _clipPlayer->NormalizedTime() > 0.0f
                     ? Engine::Math::Clamp01(_clipPlayer->NormalizedTime())
                     : 0.0f;
    return true;
  }
  visibility = 1.0f;
  return true;
}

void AnimatedAppearance::Apply(float visibility) {
  if (!std::isfinite(visibility)) visibility = 0.0f;
  visibility = Engine::Math::Clamp01(visibility);
  if (visibility == _visibility) return;
  _visibility = visibility;
  if (_content) {
    // Content on this very object cannot be switched off without silencing this component; it
    // only shrinks to nothing, which neither draws nor takes the pointer.
    Engine::GameObject& content = _content->GetGameObject();
    if (&content != &GetGameObject() && content.ActiveSelf() != (visibility > 0.0f))
      content.SetActive(visibility > 0.0f);
    // Back-eased: swells a little past full size, then settles at exactly 1.
    const float s = _overshoot + 1.0f;
    const float u = visibility - 1.0f;
    const float scale = visibility >= 1.0f ? 1.0f : 1.0f + (s + 1.0f) * u * u * u + s * u * u;
    const float clamped = scale < 0.0f ? 0.0f : scale;
    _content->SetLocalScale(Engine::Vec3(clamped, clamped, 1.0f));
  }
  if (_backdrop) {
    _backdrop->SetAlpha(_backdropAlpha * visibility);
    // An invisible backdrop must not swallow the presses meant for the game.
    _backdrop->SetEnabled(visibility > 0.0f);
  }
}

}  // namespace UI
