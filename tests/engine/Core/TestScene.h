#pragma once
// A scene stepped frame by frame with a fixed frame length, for engine tests.
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"

namespace EngineTest {

struct TestScene {
  Engine::Scene Scene;
  double FrameSeconds = 1.0 / 60.0;

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) Scene.Frame(FrameSeconds);
  }
  void StepSeconds(double seconds) {
    const int frames = int(seconds / FrameSeconds + 0.5);
    Step(frames);
  }
};

}  // namespace EngineTest
