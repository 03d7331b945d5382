/*
 * Builds a list of per-frame pointer states and plays it back through Input::SetPointer. The
 * builder calls continue from the last recorded state, so their order shapes the gesture. Playback
 * leaves the list unchanged and can be repeated.
 */
#include "engine/Input/ScriptedPointer.h"

#include <algorithm>

#include "engine/Core/Scene.h"
#include "engine/Input/Input.h"

namespace Engine {

Vec2 ScriptedPointer::LastPosition() const {
  return _frames.empty() ? Vec2{0.0f} : _frames.back().Position;
}

bool ScriptedPointer::LastHeld() const {
  return !_frames.empty() && _frames.back().Held;
}

ScriptedPointer& ScriptedPointer::Press(Vec2 position) {
  // A press right after a held frame would not be an edge; let go for one frame first.
  if (LastHeld()) _frames.push_back({false, LastPosition()});
  _frames.push_back({true, position});
  return *this;
}

ScriptedPointer& ScriptedPointer::DragTo(Vec2 target, int frames) {
  frames = std::max(frames, 1);
  const Vec2 from = LastPosition();
  for (int i = 1; i <= frames; ++i) {
    // From (100, 100) to (300, 100) in 10 frames, i = 1 gives t = 0.1 and (120, 100); the start
    // position is not recorded again.
    const float t = static_cast<float>(i) / static_cast<float>(frames);
    _frames.push_back({true, i == frames ? target : from + (target - from) * t});
  }
  return *this;
}

ScriptedPointer& ScriptedPointer::Hold(int frames) {
  const Vec2 at = LastPosition();
  // A count of zero or less appends nothing.
  for (int i = 0; i < frames; ++i) _frames.push_back({true, at});
  return *this;
}

ScriptedPointer& ScriptedPointer::Release() {
  _frames.push_back({false, LastPosition()});
  return *this;
}

ScriptedPointer& ScriptedPointer::Wait(int frames) {
  const Vec2 at = LastPosition();
  for (int i = 0; i < frames; ++i) _frames.push_back({false, at});
  return *this;
}

bool ScriptedPointer::Apply(size_t frame, Input& input) const {
  if (frame >= _frames.size()) return false;
  input.SetPointer(_frames[frame].Held, _frames[frame].Position);
  return true;
}

void ScriptedPointer::Run(Scene& scene, double deltaSeconds) const {
  Input& input = scene.System<Input>();
  for (size_t i = 0; i < _frames.size(); ++i) {
    // The state goes in before the frame runs, so this frame's readers see its edges.
    Apply(i, input);
    scene.Frame(deltaSeconds);
  }
}

}  // namespace Engine
