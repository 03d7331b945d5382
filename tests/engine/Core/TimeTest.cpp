/*
 * Checks how frame lengths become fixed steps and game time. A component counts its FixedUpdate
 * calls while the tests vary frame length and time scale, including overlong and invalid values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestScene.h"

namespace {

class StepCounter : public Engine::Component {
 public:
  int Steps = 0;
  float SeenDelta = 0.0f;
  void FixedUpdate() override {
    ++Steps;
    // Read inside a fixed step, to check which delta a FixedUpdate sees.
    SeenDelta = GetTime().DeltaTime();
  }
};

TEST(Time, FixedStepsAccumulateScaledTime) {
  struct Case {
    const char* Name;
    double Frame;
    int Frames;
    float Scale;
    int ExpectedSteps;
  };
  // Steps are frames * length * scale / 0.02: 60 frames of 1/60 s make 1 s, or 50 steps, and ten
  // 0.02 s frames at half speed make 0.1 s, or 5.
  const Case cases[] = {
      {"60 Hz for one second", 1.0 / 60.0, 60, 1.0f, 50},
      {"frames of exactly one step", 0.02, 10, 1.0f, 10},
      {"half speed", 0.02, 10, 0.5f, 5},
      {"paused", 0.02, 10, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EngineTest::TestScene t;
    t.FrameSeconds = c.Frame;
    t.Scene.GetTime().SetTimeScale(c.Scale);
    auto& counter = t.Scene.CreateObject("c").AddComponent<StepCounter>();
    t.Step();  // Start
    // Drops any step taken in the start-up frame, so only the measured frames count.
    counter.Steps = 0;
    t.Step(c.Frames);
    EXPECT_EQ(counter.Steps, c.ExpectedSteps);
  }
}

TEST(Time, ALongFrameIsCappedAndDoesNotSpiral) {
  EngineTest::TestScene t;
  auto& counter = t.Scene.CreateObject("c").AddComponent<StepCounter>();
  t.Step();
  counter.Steps = 0;
  // Uncapped, 30 s would demand 1500 steps in a single frame.
  t.Scene.Frame(30.0);  // back from the background
  EXPECT_EQ(counter.Steps, t.Scene.GetTime().MaxFixedStepsPerFrame());
  EXPECT_FLOAT_EQ(t.Scene.GetTime().DeltaTime(), t.Scene.GetTime().MaximumDeltaTime());
  counter.Steps = 0;
  t.Scene.Frame(0.02);
  EXPECT_LE(counter.Steps, 2);  // the dropped time is not paid back later
  EXPECT_FLOAT_EQ(counter.SeenDelta, 0.02f);
}

TEST(Time, BadFrameLengthsAndScalesAreHarmless) {
  EngineTest::TestScene t;
  t.Scene.Frame(std::numeric_limits<double>::quiet_NaN());
  t.Scene.Frame(-1.0);
  EXPECT_EQ(t.Scene.GetTime().Now(), 0.0);
  // NaN fails every ordered comparison, so a plain "less than zero" test would let it through.
  t.Scene.GetTime().SetTimeScale(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(t.Scene.GetTime().TimeScale(), 0.0f);
  t.Scene.GetTime().SetTimeScale(-3.0f);
  EXPECT_EQ(t.Scene.GetTime().TimeScale(), 0.0f);
}

}  // namespace
