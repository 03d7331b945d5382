#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestScene.h"

namespace {

class StepCounter : public Engine::Component {
 public:
  int steps = 0;
  float seenDelta = 0.0f;
  void FixedUpdate() override {
    ++steps;
    seenDelta = GetTime().DeltaTime();
  }
};

TEST(Time, FixedStepsAccumulateScaledTime) {
  struct Case {
    const char* name;
    double frame;
    int frames;
    float scale;
    int expectedSteps;
  };
  const Case cases[] = {
      {"60 Hz for one second", 1.0 / 60.0, 60, 1.0f, 50},
      {"frames of exactly one step", 0.02, 10, 1.0f, 10},
      {"half speed", 0.02, 10, 0.5f, 5},
      {"paused", 0.02, 10, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineTest::TestScene t;
    t.frameSeconds = c.frame;
    t.scene.GetTime().SetTimeScale(c.scale);
    auto& counter = t.scene.CreateObject("c").AddComponent<StepCounter>();
    t.Step();  // Start
    counter.steps = 0;
    t.Step(c.frames);
    EXPECT_EQ(counter.steps, c.expectedSteps);
  }
}

TEST(Time, ALongFrameIsCappedAndDoesNotSpiral) {
  EngineTest::TestScene t;
  auto& counter = t.scene.CreateObject("c").AddComponent<StepCounter>();
  t.Step();
  counter.steps = 0;
  t.scene.Frame(30.0);  // back from the background
  EXPECT_EQ(counter.steps, t.scene.GetTime().MaxFixedStepsPerFrame());
  EXPECT_FLOAT_EQ(t.scene.GetTime().DeltaTime(), t.scene.GetTime().MaximumDeltaTime());
  counter.steps = 0;
  t.scene.Frame(0.02);
  EXPECT_LE(counter.steps, 2);  // the dropped time is not paid back later
  EXPECT_FLOAT_EQ(counter.seenDelta, 0.02f);
}

TEST(Time, BadFrameLengthsAndScalesAreHarmless) {
  EngineTest::TestScene t;
  t.scene.Frame(std::numeric_limits<double>::quiet_NaN());
  t.scene.Frame(-1.0);
  EXPECT_EQ(t.scene.GetTime().Now(), 0.0);
  t.scene.GetTime().SetTimeScale(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(t.scene.GetTime().TimeScale(), 0.0f);
  t.scene.GetTime().SetTimeScale(-3.0f);
  EXPECT_EQ(t.scene.GetTime().TimeScale(), 0.0f);
}

}  // namespace
