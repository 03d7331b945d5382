#pragma once
// A recorded pointer gesture for tests and the autopilot: a list of per-frame pointer states
// built with a small fluent vocabulary, then fed to Input one frame at a time.
//
//   ScriptedPointer gesture;
//   gesture.Press({100, 100}).DragTo({300, 100}, 10).Hold(5).Release();
//   gesture.Run(scene, 1.0 / 60.0);   // one Scene::Frame per recorded state
//
// Each call appends frames; positions are screen pixels, lower-left origin.
#include <cstddef>
#include <vector>

#include "engine/Math/Vec.h"

namespace Engine {

class Input;
class Scene;

class ScriptedPointer {
 public:
  struct FrameState {
    bool Held;
    Vec2 Position;
  };

  // One frame with the button going down at `position`.
  ScriptedPointer& Press(Vec2 position);
  // `frames` frames held, moving in equal steps from the last position to `target` (the last of
  // them is exactly at `target`). [Limits: frames >= 1; smaller values are taken as 1]
  ScriptedPointer& DragTo(Vec2 target, int frames);
  // `frames` more frames with the button held where it is.
  ScriptedPointer& Hold(int frames);
  // One frame with the button up at the last position.
  ScriptedPointer& Release();
  // `frames` frames with the button up at the last position.
  ScriptedPointer& Wait(int frames);

  size_t FrameCount() const { return _frames.size(); }
  const std::vector<FrameState>& Frames() const { return _frames; }
  const FrameState& At(size_t frame) const { return _frames.at(frame); }

  // Feeds frame `frame` to `input`; false past the end (the input is left alone).
  bool Apply(size_t frame, Input& input) const;
  // Feeds every frame in turn, running one Scene::Frame(deltaSeconds) after each.
  void Run(Scene& scene, double deltaSeconds) const;

 private:
  Vec2 LastPosition() const;
  bool LastHeld() const;
  std::vector<FrameState> _frames;
};

}  // namespace Engine
