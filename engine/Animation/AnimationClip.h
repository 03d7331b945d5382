#pragma once
// An animation clip as the runtime sees it: a name, a length, a loop flag and timed events. The
// pose data itself belongs to the renderer; headless runs only need the timing.
#include <string>
#include <vector>

namespace Engine {

// A named call at a time of the clip: GameObject::SendMessage(function) on the animated object.
struct AnimationEvent {
  std::string Function;
  // Normalised (0 = start, 1 = end of the clip) or seconds from the start, as `normalized` says.
  // [Limits: inside the clip; times outside are clamped to [0, length]]
  float Time = 0.0f;
  bool Normalized = true;
};

struct AnimationClip {
  std::string Name;
  // Seconds. [Limits: >= 0; a clip of length 0 is over as soon as it starts, and a looping clip
  // of length 0 plays as a single lap]
  float Length = 1.0f;
  bool Loop = false;
  // Kept sorted by time by the definitions that take a clip (AnimatorController, ClipPlayer).
  std::vector<AnimationEvent> Events;

  float EventSeconds(const AnimationEvent& e) const;
  // Sorts the events by time (stable, so events at one time keep their authored order) and
  // clamps their times into the clip.
  void Normalize();
  // Appends, in time order, the events the play head passes when it moves from `from` to `to`
  // seconds of play (unbounded: a looping clip's second lap starts at `length`). An event exactly
  // at `from` counts only when `includeFrom` (the first advance after the clip started), one
  // exactly at `to` always counts. A looping clip passes each event once per lap; at most
  // kMaxLapsPerAdvance laps are reported, the latest ones, if the move spans more.
  // [Limits: from <= to]
  void CollectEvents(double from, double to, bool includeFrom,
                     std::vector<const AnimationEvent*>& out) const;

  static constexpr int kMaxLapsPerAdvance = 16;
};

}  // namespace Engine
