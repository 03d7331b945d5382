#pragma once
// A scene stepped frame by frame with a fixed frame length, for engine tests.
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"

namespace EngineTest {

struct TestScene {
  Engine::Scene scene;
  double frameSeconds = 1.0 / 60.0;

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) scene.Frame(frameSeconds);
  }
  void StepSeconds(double seconds) {
    const int frames = int(seconds / frameSeconds + 0.5);
    Step(frames);
  }
};

}  // namespace EngineTest
