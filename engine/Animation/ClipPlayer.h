#pragma once
// A single-clip player: plays its clip from the start when asked (or by itself when it first
// becomes active, if PlayAutomatically), sending the clip's events like Animator does (see
// Animator.h for when and in what order). A clip that does not loop stops at its end and holds
// its last pose (NormalizedTime 1); a looping one plays until Stop. Advanced by the
// AnimationSystem in FramePhase::Animation; disabled, it neither advances nor sends events, and
// picks up where it was when enabled again.
#include <vector>

#include "engine/Animation/AnimationClip.h"
#include "engine/Animation/Animator.h"
#include "engine/Core/Component.h"

namespace Engine {

class ClipPlayer final : public Component {
 public:
  ClipPlayer() = default;
  explicit ClipPlayer(AnimationClip clip, bool playAutomatically = true);
  ~ClipPlayer() override;

  // The default clip; its events are sorted and clamped. Stops any playback.
  void SetClip(AnimationClip clip);
  const AnimationClip& Clip() const { return _clip; }

  // Play on Awake. [Default true]
  bool PlayAutomatically() const { return _playAutomatically; }
  void SetPlayAutomatically(bool value) { _playAutomatically = value; }

  // From the start (also while already playing). Events at time 0 fire in the next update.
  void Play();
  // Stops and rewinds to the start.
  void Stop();
  bool IsPlaying() const { return _playing; }
  // Seconds into the clip (laps wrapped for a looping clip).
  float Time() const;
  // 0..1 within the current lap; 1 once a non-looping clip has ended.
  float NormalizedTime() const;

  // [Default 1; Limits: >= 0, negatives and NaN are 0]
  float Speed() const { return _speed; }
  void SetSpeed(float speed);
  AnimatorUpdateMode UpdateMode() const { return _updateMode; }
  void SetUpdateMode(AnimatorUpdateMode mode) { _updateMode = mode; }

  // One update; the AnimationSystem calls it. [Limits: seconds >= 0; NaN and negatives are 0]
  void Advance(float seconds);

  void Awake() override;
  void OnDestroy() override;

 private:
  AnimationClip _clip;
  std::vector<const AnimationEvent*> _pending;
  double _seconds = 0.0;
  float _speed = 1.0f;
  bool _playing = false;
  bool _fresh = true;
  bool _playAutomatically = true;
  AnimatorUpdateMode _updateMode = AnimatorUpdateMode::Normal;
  AnimationSystem* _system = nullptr;
};

}  // namespace Engine
