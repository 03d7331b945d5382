#pragma once
// A small value that names one tween or sequence of a scene's TweenSystem: an index and a
// generation. It stays safe to keep, copy and call after its tween has ended (or after KillAll):
// queries then report false and setters do nothing. A default-constructed handle names nothing.
// The handle must not outlive the Scene that made it.
//
// Setters return the handle so set-up reads as one chain:
//   _moving = Tween::Path(GetTransform(), points, 2.0f, PathSpace::Local)
//                 .SetEase(Ease::Linear).SetLoops(-1);
// Settings take effect from the next update; changing the loops or the ease of a running tween
// is allowed. Tweens appended to a sequence take their timing from the sequence (SetUpdate and
// Pause on a child are ignored).
#include <cstdint>
#include <functional>

#include "engine/Tween/Ease.h"

namespace Engine {

class GameObject;
class TweenSystem;

class TweenHandle {
 public:
  TweenHandle() = default;

  // Running or waiting to run: neither completed nor killed.
  bool IsActive() const;
  // Active and not paused (a child of a sequence follows its sequence).
  bool IsPlaying() const;
  bool IsSequence() const { return _sequence; }
  // Seconds of one lap (for a sequence: all its items); 0 for an ended tween.
  float Duration() const;
  // Seconds played in the current lap.
  float Elapsed() const;
  // Laps completed so far.
  int CompletedLoops() const;

  // Ends the tween now. With complete = false nothing more happens: no value is written and
  // no callback runs. With complete = true the target jumps to the end value (of the current lap
  // for endless loops; a sequence completes its remaining items in order, each firing its own
  // OnComplete) and OnComplete runs before Kill returns. Killing an ended tween does nothing.
  // Safe from inside any tween callback, also the tween's own.
  void Kill(bool complete = false) const;
  void Pause() const;
  void Play() const;

  // [Default: Ease::OutQuad] Sequences are timed linearly; their items keep their own ease.
  TweenHandle SetEase(Ease ease) const;
  // Number of laps, each restarting from the start values taken when the first lap began.
  // [Limits: -1 endless, otherwise >= 1; 0 and values below -1 are taken as 1] Endless loops are
  // refused for tweens appended to a sequence (they play once there).
  TweenHandle SetLoops(int loops) const;
  // true: advance by the unscaled (real) frame time, so the tween plays while the time scale is
  // 0. [Default: false, game time]
  TweenHandle SetUpdate(bool unscaled) const;
  // Runs once, in the Tweens phase of the frame in which the tween (all its laps) completes, right
  // after the end value was written, or inside Kill(true). Never after Kill(false) and never when
  // the tween ended because its target object was destroyed. Inside, the world may change freely:
  // new tweens (they first advance in the next frame), Kill of any tween, including this one.
  TweenHandle OnComplete(std::function<void()> callback) const;
  // Runs every time the tween has written a value, after writing it (also in its last update,
  // before OnComplete). Same freedom as OnComplete.
  TweenHandle OnUpdate(std::function<void()> callback) const;
  // Ties the tween to an object: once that object is destroyed the tween ends quietly. Transform
  // tweens are tied to their target's object, and Fade of a component to its object, already.
  // A sequence ends quietly once its own link or the target of any of its tweens is destroyed.
  TweenHandle SetLink(const GameObject& object) const;

  // Sequences only (logged and ignored on a tween, or once the sequence has begun to play).
  // Append: the tween plays after everything appended so far; it leaves the system's own update
  // and is driven by the sequence from now on. A tween that already began to play, belongs to
  // another sequence, or is itself a sequence is refused.
  TweenHandle Append(TweenHandle tween) const;
  // A wait at the end of the sequence. [Limits: seconds >= 0; NaN and negatives are 0]
  TweenHandle AppendInterval(float seconds) const;
  // A wait before everything appended so far. [Limits: as AppendInterval]
  TweenHandle PrependInterval(float seconds) const;

  friend bool operator==(const TweenHandle&, const TweenHandle&) = default;

 private:
  friend class TweenSystem;
  TweenHandle(TweenSystem* system, uint32_t index, uint32_t generation, bool sequence)
      : _system(system), _index(index), _generation(generation), _sequence(sequence) {}

  TweenSystem* _system = nullptr;
  uint32_t _index = 0;
  uint32_t _generation = 0;
  bool _sequence = false;
};

}  // namespace Engine
