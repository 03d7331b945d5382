/*
 * Records an object's path in a ring of timed points. Advance drops expired points from the old
 * end, updates the head, then pushes a point if the object has moved far enough. _first and _count
 * mark the live part of the ring, which Clear empties without freeing it.
 */
#include "engine/Render/Trail.h"

#include <algorithm>
#include <cmath>

#include "engine/Core/Scene.h"
#include "engine/Render/RenderRegistry.h"

namespace Engine {

void Trail::SetTime(float seconds) {
  if (std::isfinite(seconds) && seconds > 0.0f) _time = seconds;
}

void Trail::SetWidths(float start, float end) {
  _startWidth = std::isfinite(start) ? std::max(0.0f, start) : 0.0f;
  _endWidth = std::isfinite(end) ? std::max(0.0f, end) : 0.0f;
}

void Trail::SetMinVertexDistance(float metres) {
  _minVertexDistance = std::isfinite(metres) ? std::max(0.0f, metres) : 0.0f;
}

void Trail::SetMaxPoints(size_t count) {
  count = std::clamp<size_t>(count, 2, 4096);
  // Capacity alone does not settle it: until the first allocation _points is empty, so asking for
  // the current capacity must still go on and allocate.
  if (count == _capacity && _points.size() == _capacity) return;
  // Keep the newest points that still fit.
  std::vector<Point> kept;
  kept.reserve(count);
  // With 10 points and a new count of 4, skip is 6 and points 6 to 9 survive. They are copied out
  // before _capacity changes, because PointAt wraps by it.
  const size_t skip = _count > count ? _count - count : 0;
  for (size_t i = skip; i < _count; ++i) kept.push_back(PointAt(i));
  _capacity = count;
  _points.assign(_capacity, Point{Vec3{0.0f}, 0.0});
  _first = 0;
  _count = kept.size();
  std::copy(kept.begin(), kept.end(), _points.begin());
}

void Trail::Clear() {
  _first = 0;
  _count = 0;
  _hasLast = false;
  _head = GetTransform().Position();
}

const Trail::Point& Trail::PointAt(size_t i) const {
  return _points[(_first + i) % _capacity];
}

void Trail::Push(Vec3 position, double now) {
  if (_points.size() != _capacity) _points.assign(_capacity, Point{Vec3{0.0f}, 0.0});
  // A full ring gives up its oldest slot to the new point: with capacity 4 and _first 0, _first
  // becomes 1, _count 3, and the write lands at (1 + 3) % 4 = 0.
  if (_count == _capacity) {
    _first = (_first + 1) % _capacity;
    --_count;
  }
  _points[(_first + _count) % _capacity] = Point{position, now};
  ++_count;
}

void Trail::Advance(double now) {
  while (_count > 0 && now - PointAt(0).Time > static_cast<double>(_time)) {
    _first = (_first + 1) % _capacity;
    --_count;
  }
  _head = GetTransform().Position();
  if (!_emitting) return;
  // Measured from the last point recorded, even once it has expired, so a trail standing still
  // fades out instead of keeping a point alive under the object.
  if (!_hasLast || glm::length(_head - _lastRecorded) >= _minVertexDistance) {
    Push(_head, now);
    _lastRecorded = _head;
    _hasLast = true;
  }
}

void Trail::Awake() {
  if (_points.size() != _capacity) _points.assign(_capacity, Point{Vec3{0.0f}, 0.0});
  _head = GetTransform().Position();
}

void Trail::OnEnable() {
  GetScene().System<RenderRegistry>().Add(*this);
}

void Trail::OnDisable() {
  GetScene().System<RenderRegistry>().Remove(*this);
}

}  // namespace Engine
