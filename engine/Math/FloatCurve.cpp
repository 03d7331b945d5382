/*
 * Builds, edits and evaluates a keyed curve. The factories work out tangents and hand the keys to
 * the constructor, which sorts them; later edits restore the time order before returning, since
 * Evaluate finds its segment by binary search. Adding or moving a key leaves its neighbours'
 * tangents as they were.
 */
#include "engine/Math/FloatCurve.h"

#include <algorithm>
#include <cmath>

namespace Engine {

FloatCurve::FloatCurve(std::vector<Key> keys) : _keys(std::move(keys)) {
  Sort();
}

FloatCurve FloatCurve::Smooth(std::vector<Key> points) {
  // The slopes below are taken from neighbours, so the points must be in order first.
  std::stable_sort(points.begin(), points.end(),
                   [](const Key& a, const Key& b) { return a.Time < b.Time; });
  for (size_t i = 0; i < points.size(); ++i) {
    float slope = 0.0f;
    if (i > 0 && i + 1 < points.size()) {
      const float dt = points[i + 1].Time - points[i - 1].Time;
      // Points at times 0, 1 and 3 with values 0, 2 and 6 give the middle one (6 - 0) / (3 - 0) =
      // 2.
      if (dt > 0.0f) slope = (points[i + 1].Value - points[i - 1].Value) / dt;
    }
    points[i].InTangent = slope;
    points[i].OutTangent = slope;
  }
  return FloatCurve(std::move(points));
}

FloatCurve FloatCurve::Linear(float t0, float v0, float t1, float v1) {
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return FloatCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

FloatCurve FloatCurve::Constant(float value) {
  return FloatCurve({{0.0f, value, 0.0f, 0.0f}});
}

void FloatCurve::Sort() {
  std::stable_sort(_keys.begin(), _keys.end(),
                   [](const Key& a, const Key& b) { return a.Time < b.Time; });
}

void FloatCurve::SetKeys(std::vector<Key> keys) {
  _keys = std::move(keys);
  Sort();
}

void FloatCurve::AddKey(Key key) {
  _keys.push_back(key);
  Sort();
}

void FloatCurve::MoveKey(size_t index, Key key) {
  if (index >= _keys.size()) return;
  _keys[index] = key;
  // Editing a value in place (the common case) keeps the order; sorting would allocate.
  const bool ordered = (index == 0 || _keys[index - 1].Time <= key.Time) &&
                       (index + 1 == _keys.size() || key.Time <= _keys[index + 1].Time);
  if (!ordered) Sort();
}

float FloatCurve::FirstTime() const {
  return _keys.empty() ? 0.0f : _keys.front().Time;
}
float FloatCurve::LastTime() const {
  return _keys.empty() ? 0.0f : _keys.back().Time;
}

float FloatCurve::Evaluate(float time) const {
  if (_keys.empty()) return 0.0f;
  // NaN fails both range tests below and would make upper_bound return end(), which is then
  // dereferenced.
  if (std::isnan(time)) return _keys.front().Value;
  if (time <= _keys.front().Time) return _keys.front().Value;
  if (time >= _keys.back().Time) return _keys.back().Value;
  // Time is now strictly between the first and last key, so both neighbours exist.
  const auto it = std::upper_bound(_keys.begin(), _keys.end(), time,
                                   [](float t, const Key& k) { return t < k.Time; });
  const Key& k1 = *it;
  const Key& k0 = *(it - 1);
  const float dt = k1.Time - k0.Time;
  if (!(dt > 0.0f)) return k1.Value;
  const float s = (time - k0.Time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h01 = -2.0f * s3 + 3.0f * s2;
  const float h11 = s3 - s2;
  // Tangents are scaled by dt because s runs over 0..1. At s = 0.5 the four weights are 0.5,
  // 0.125, 0.5 and -0.125.
  return h00 * k0.Value + h10 * dt * k0.OutTangent + h01 * k1.Value + h11 * dt * k1.InTangent;
}

}  // namespace Engine
