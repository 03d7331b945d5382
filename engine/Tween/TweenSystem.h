#pragma once
// Owns every tween and sequence of one scene and advances them in FramePhase::Tweens, in the
// order they were created; a tween created during that pass joins the next one. Reached with
// scene.System<TweenSystem>(); game code normally goes through Tween and TweenHandle.
//
// Capacity: slots for SetCapacity(tweens, sequences) are made up front, and a running game
// allocates nothing per frame while it stays within them. Going beyond a capacity never fails:
// the pool doubles and a warning names the new capacity, once per growth.
//
// When the scene unloads every tween and sequence is killed without completing (their targets are
// going). Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "engine/Core/SceneSystem.h"
#include "engine/Math/Vec.h"
#include "engine/Tween/TweenHandle.h"

namespace Engine {

class Transform;
enum class PathSpace;

class TweenSystem final : public SceneSystem {
 public:
  static constexpr int kDefaultTweenCapacity = 200;
  static constexpr int kDefaultSequenceCapacity = 50;

  explicit TweenSystem(Scene& scene);
  ~TweenSystem() override;

  // [Limits: >= 1 each; smaller values are taken as 1] Lowering below the number running now
  // keeps the running ones; the pool only grows.
  void SetCapacity(int tweens, int sequences);
  // Room for `tweens` more tweens and `sequences` more sequences running at once, on top of the
  // capacity set: called by the objects that run them when they are built, so a level's content
  // sizes the pools at load and play never grows them. Reservations end with the load (the
  // pools keep their size). [Limits: >= 0 each; negatives are taken as 0]
  void Reserve(int tweens, int sequences);
  int TweenCapacity() const;
  int SequenceCapacity() const;
  // Tweens / sequences neither completed nor killed (a sequence's items count as tweens).
  int ActiveTweens() const;
  int ActiveSequences() const;

  void KillAll(bool complete = false);

  // Advances everything by one frame: scaled time for game-time tweens, unscaled for those marked
  // SetUpdate(true). The frame loop calls it from the Tweens phase; benchmarks may call it
  // directly. [Limits: seconds >= 0; NaN and negatives are taken as 0]
  void Advance(float scaledSeconds, float unscaledSeconds);

  void OnFramePhase(FramePhase phase) override;
  void OnUnload() override;

 private:
  friend class TweenHandle;
  friend class Tween;
  struct Impl;
  enum class Kind : uint8_t { Position, LocalPosition, LocalY, Scale, Path, Float };

  TweenHandle CreateTransformTween(Kind kind, Transform& target, Vec3 to, float duration);
  TweenHandle CreatePath(Transform& target, std::span<const Vec3> points, float duration,
                         PathSpace space);
  TweenHandle CreateFloat(std::function<float()> getter, std::function<void(float)> setter,
                          float from, float to, float duration);
  TweenHandle CreateSequence();

  bool IsActive(const TweenHandle& h) const;
  bool IsPlaying(const TweenHandle& h) const;
  float Duration(const TweenHandle& h) const;
  float Elapsed(const TweenHandle& h) const;
  int CompletedLoops(const TweenHandle& h) const;
  void Kill(const TweenHandle& h, bool complete);
  void SetPaused(const TweenHandle& h, bool paused);
  void SetEase(const TweenHandle& h, Ease ease);
  void SetLoops(const TweenHandle& h, int loops);
  void SetUnscaled(const TweenHandle& h, bool unscaled);
  void SetOnComplete(const TweenHandle& h, std::function<void()> callback);
  void SetOnUpdate(const TweenHandle& h, std::function<void()> callback);
  void SetLink(const TweenHandle& h, const GameObject& object);
  void Append(const TweenHandle& sequence, const TweenHandle& tween);
  void AddInterval(const TweenHandle& sequence, float seconds, bool prepend);

  std::unique_ptr<Impl> _impl;
};

}  // namespace Engine
