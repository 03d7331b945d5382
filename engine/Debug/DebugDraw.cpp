/*
 * Labels hold offsets into one shared text buffer, so Clear empties that buffer and both label
 * lists together. Frame times sit in a separate ring that Clear leaves alone.
 */
#include "engine/Debug/DebugDraw.h"

#include <cmath>

namespace Engine {

void DebugDraw::SetEnabled(bool enabled) {
  _enabled = enabled;
  if (!enabled) Clear();
}

void DebugDraw::Clear() {
  _lines.clear();
  _worldLabels.clear();
  _screenLabels.clear();
  _text.clear();
}

void DebugDraw::AddLine(Vec3 from, Vec3 to, Rgba color) {
  _lines.push_back({from, to, color});
}

DebugDraw::Label DebugDraw::MakeLabel(Vec3 at, std::string_view text, Rgba color, float size) {
  // Built before the append, so First is where this text will start.
  Label l{at, _text.size(), text.size(), color, size};
  _text.append(text);
  return l;
}

void DebugDraw::AddWorldLabel(Vec3 at, std::string_view text, Rgba color, float size) {
  _worldLabels.push_back(MakeLabel(at, text, color, size));
}

void DebugDraw::AddScreenLabel(Vec2 topLeft, std::string_view text, Rgba color, float size) {
  _screenLabels.push_back(MakeLabel({topLeft.x, topLeft.y, 0.0f}, text, color, size));
}

void DebugDraw::RecordFrame(float milliseconds) {
  if (!std::isfinite(milliseconds) || milliseconds < 0.0f) return;
  _frames[_frameNext] = milliseconds;
  _frameNext = (_frameNext + 1) % kFrameHistory;
  if (_frameCount < kFrameHistory) ++_frameCount;
}

float DebugDraw::FrameMilliseconds(size_t oldestFirst) const {
  if (oldestFirst >= _frameCount) return 0.0f;
  // Adding kFrameHistory first keeps the unsigned subtraction from wrapping: with _frameNext 5 and
  // a full ring, (5 + 120 - 120) % 120 = 5, the oldest slot.
  const size_t start = (_frameNext + kFrameHistory - _frameCount) % kFrameHistory;
  return _frames[(start + oldestFirst) % kFrameHistory];
}

float DebugDraw::AverageFps() const {
  double total = 0.0;
  for (size_t i = 0; i < _frameCount; ++i) total += double(FrameMilliseconds(i));
  // Frames of 10 and 30 ms give 2 * 1000 / 40 = 50.
  return total > 0.0 ? float(double(_frameCount) * 1000.0 / total) : 0.0f;
}

}  // namespace Engine
