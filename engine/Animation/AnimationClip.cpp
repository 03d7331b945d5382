/*
 * Converts event times to seconds and finds the events that a stretch of play passes.
 * CollectEvents relies on Normalize having sorted the events, since it only walks them in stored
 * order.
 */
#include "engine/Animation/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace Engine {

float AnimationClip::EventSeconds(const AnimationEvent& e) const {
  const float len = Length > 0.0f ? Length : 0.0f;
  const float s = e.Normalized ? e.Time * len : e.Time;
  return s > 0.0f ? std::min(s, len) : 0.0f;  // NaN lands on 0
}

void AnimationClip::Normalize() {
  if (!(Length >= 0.0f) || !std::isfinite(Length)) Length = 0.0f;
  for (AnimationEvent& e : Events) {
    const float s = EventSeconds(e);
    e.Time = e.Normalized ? (Length > 0.0f ? s / Length : 0.0f) : s;
  }
  // Times are clamped first, so events authored past the end tie at the end and keep their order.
  std::stable_sort(Events.begin(), Events.end(),
                   [this](const AnimationEvent& a, const AnimationEvent& b) {
                     return EventSeconds(a) < EventSeconds(b);
                   });
}

void AnimationClip::CollectEvents(double from, double to, bool includeFrom,
                                  std::vector<const AnimationEvent*>& out) const {
  if (Events.empty() || !(to >= from)) return;
  auto passes = [&](double s) { return (s > from || (includeFrom && s == from)) && s <= to; };
  const double len = static_cast<double>(Length);
  if (!Loop || !(len > 0.0)) {
    for (const AnimationEvent& e : Events)
      if (passes(static_cast<double>(EventSeconds(e)))) out.push_back(&e);
    return;
  }
  double firstLap = std::floor(from / len);
  const double lastLap = std::floor(to / len);
  // Keeps the latest 16 laps. With length 1 and a move from 0 to 20.5, laps 0 to 20 shrink to laps
  // 5 to 20, and events at the new start count because play passed through it.
  if (lastLap - firstLap >= kMaxLapsPerAdvance) {
    firstLap = lastLap - (kMaxLapsPerAdvance - 1);
    from = firstLap * len;
    includeFrom = true;
  }
  for (double lap = firstLap; lap <= lastLap; lap += 1.0) {
    const double base = lap * len;
    for (const AnimationEvent& e : Events)
      if (passes(base + static_cast<double>(EventSeconds(e)))) out.push_back(&e);
  }
}

}  // namespace Engine
