/*
 * Forwards each factory call to the TweenSystem of the right scene, which holds all tween state.
 * Transform tweens find the scene through the target's object, while floats, sequences and the
 * scene-wide calls take it as an argument. Nothing is stored here.
 */
#include "engine/Tween/Tween.h"

#include "engine/Tween/TweenSystem.h"

namespace Engine {

namespace {
// The target's object must be in a scene at the time of the call, since the system is looked up
// through both.
TweenSystem& SystemOf(Transform& t) {
  return t.GetGameObject().GetScene().System<TweenSystem>();
}
}  // namespace

TweenHandle Tween::Move(Transform& target, Vec3 to, float duration) {
  return SystemOf(target).CreateTransformTween(TweenSystem::Kind::Position, target, to, duration);
}

TweenHandle Tween::LocalMove(Transform& target, Vec3 to, float duration) {
  return SystemOf(target).CreateTransformTween(TweenSystem::Kind::LocalPosition, target, to,
                                               duration);
}

// The single height travels in the x of the vector: the LocalY kind reads its end value from there
// and leaves y and z unused.
TweenHandle Tween::LocalMoveY(Transform& target, float to, float duration) {
  return SystemOf(target).CreateTransformTween(TweenSystem::Kind::LocalY, target,
                                               Vec3{to, 0.0f, 0.0f}, duration);
}

TweenHandle Tween::Scale(Transform& target, Vec3 to, float duration) {
  return SystemOf(target).CreateTransformTween(TweenSystem::Kind::Scale, target, to, duration);
}

TweenHandle Tween::Scale(Transform& target, float uniform, float duration) {
  return Scale(target, Vec3{uniform}, duration);
}

TweenHandle Tween::Path(Transform& target, std::span<const Vec3> points, float duration,
                        PathSpace space) {
  return SystemOf(target).CreatePath(target, points, duration, space);
}

TweenHandle Tween::Float(Scene& scene, std::function<float()> getter,
                         std::function<void(float)> setter, float to, float duration) {
  // The 0 passed as the start is replaced by the getter's value at the first advance; with an
  // empty getter the tween runs from 0.
  return scene.System<TweenSystem>().CreateFloat(std::move(getter), std::move(setter), 0.0f, to,
                                                 duration);
}

TweenHandle Tween::Float(Scene& scene, float from, float to, float duration,
                         std::function<void(float)> setter) {
  // Without a getter the system keeps `from` as the start value.
  return scene.System<TweenSystem>().CreateFloat(nullptr, std::move(setter), from, to, duration);
}

TweenHandle Tween::Sequence(Scene& scene) {
  return scene.System<TweenSystem>().CreateSequence();
}

void Tween::KillAll(Scene& scene, bool complete) {
  scene.System<TweenSystem>().KillAll(complete);
}

void Tween::SetCapacity(Scene& scene, int tweens, int sequences) {
  scene.System<TweenSystem>().SetCapacity(tweens, sequences);
}

void Tween::Reserve(Scene& scene, int tweens, int sequences) {
  scene.System<TweenSystem>().Reserve(tweens, sequences);
}

}  // namespace Engine
