#pragma once
// Starting tweens. Every factory returns the handle of a new tween that is already running:
// started during frame N (before the Tweens phase), it first advances in frame N's Tweens phase
// by that frame's delta; started inside a tween callback or later in the frame, it first advances
// in frame N + 1. Its start value is read when it first advances (for a tween in a sequence: when
// the sequence reaches it). Each update writes from + (to - from) * ease(elapsed / duration),
// elapsed clamped to the duration, so the last update writes exactly the end value; the tween
// completes in the update where elapsed >= duration. A duration of 0 completes at its first update
// with the end value. [Limits: duration >= 0 seconds; NaN and negatives are taken as 0]
//
// Transform tweens end quietly once their transform's object is destroyed.
#include <functional>
#include <span>
#include <type_traits>

#include "engine/Core/Component.h"
#include "engine/Core/GameObject.h"
#include "engine/Core/Scene.h"
#include "engine/Math/Rgba.h"
#include "engine/Math/Vec.h"
#include "engine/Tween/TweenHandle.h"

namespace Engine {

enum class PathSpace {
  World,  // the points and the written position are world positions
  Local,  // the points and the written position are in the parent's space
};

class Tween {
 public:
  // World position.
  static TweenHandle Move(Transform& target, Vec3 to, float duration);
  // Position in the parent's space.
  static TweenHandle LocalMove(Transform& target, Vec3 to, float duration);
  // Local y only ("local height"); x and z are left as they are on every update.
  static TweenHandle LocalMoveY(Transform& target, float to, float duration);
  // Local scale.
  static TweenHandle Scale(Transform& target, Vec3 to, float duration);
  static TweenHandle Scale(Transform& target, float uniform, float duration);

  // Along a Catmull-Rom curve through `points` (copied), in full 3D: it starts exactly at the
  // first point, passes through every point and ends exactly at the last. The curve parameter
  // runs at constant speed, one equal share of the duration per segment; the ease applies to it.
  // One point holds the target there; no points writes nothing (the tween still runs its time).
  static TweenHandle Path(Transform& target, std::span<const Vec3> points, float duration,
                          PathSpace space = PathSpace::World);

  // A float from the getter's value when the tween starts to `to`.
  static TweenHandle Float(Scene& scene, std::function<float()> getter,
                           std::function<void(float)> setter, float to, float duration);
  // A float from `from` to `to`.
  static TweenHandle Float(Scene& scene, float from, float to, float duration,
                           std::function<void(float)> setter);

  // The alpha of anything with `Rgba Color() const` and `void SetColor(Rgba)` (sprite renderers,
  // materials); only the alpha changes, the colour is re-read on every update. A component target
  // ties the tween to its object; for other targets pass the object that owns them as `link`, or
  // keep the target alive for as long as the tween runs.
  template <typename T>
  static TweenHandle Fade(Scene& scene, T& target, float to, float duration,
                          const GameObject* link = nullptr) {
    TweenHandle h = Float(
        scene, [&target] { return target.Color().A; },
        [&target](float a) {
          Rgba c = target.Color();
          c.A = a;
          target.SetColor(c);
        },
        to, duration);
    if constexpr (std::is_base_of_v<Component, T>) {
      if (!link) link = &target.GetGameObject();
    }
    if (link) h.SetLink(*link);
    return h;
  }
  template <typename T>
  requires std::is_base_of_v<Component, T>
  static TweenHandle Fade(T& target, float to, float duration) {
    return Fade(target.GetScene(), target, to, duration);
  }

  // An empty sequence; fill it with Append / AppendInterval / PrependInterval in the same frame
  // (it begins to play at its first update).
  static TweenHandle Sequence(Scene& scene);

  // Ends every tween and sequence of the scene (see TweenHandle::Kill for `complete`).
  static void KillAll(Scene& scene, bool complete = false);
  // See TweenSystem::SetCapacity.
  static void SetCapacity(Scene& scene, int tweens, int sequences);
  // See TweenSystem::Reserve.
  static void Reserve(Scene& scene, int tweens, int sequences);
};

}  // namespace Engine
