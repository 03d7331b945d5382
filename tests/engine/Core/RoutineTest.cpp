#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestScene.h"

namespace {

using Engine::Routine;

class Owner : public Engine::Component {
 public:
  std::vector<std::string> log;
  Engine::RoutineHandle self;

  Routine WaitFrames(int n) {
    log.push_back("begin");
    for (int i = 0; i < n; ++i) {
      co_await Engine::NextFrame{};
      log.push_back("frame " + std::to_string(GetTime().FrameCount()));
    }
    log.push_back("end");
  }
  Routine WaitSeconds(float s) {
    log.push_back("begin");
    co_await Engine::Seconds{s};
    log.push_back("after " + std::to_string(GetTime().FrameCount()));
  }
  Routine WaitReal(float s) {
    co_await Engine::RealSeconds{s};
    log.push_back("real");
  }
  Routine WaitPhysics(int n) {
    for (int i = 0; i < n; ++i) {
      co_await Engine::NextPhysicsStep{};
      log.push_back("step " + std::to_string(GetTime().FixedStepCount()));
    }
  }
  Routine WaitWhile(const bool* flag) {
    co_await Engine::While{[flag] { return *flag; }};
    log.push_back("released " + std::to_string(GetTime().FrameCount()));
  }
  Routine StopsItself() {
    co_await Engine::NextFrame{};
    log.push_back("a");
    StopRoutine(self);
    co_await Engine::NextFrame{};
    log.push_back("never");
  }
  Routine Forever() {
    while (true) {
      co_await Engine::NextFrame{};
      log.push_back("tick");
    }
  }
  Routine Thrower() {
    co_await Engine::NextFrame{};
    throw std::runtime_error("routine failed");
  }
  Routine Parent() {
    Engine::RoutineHandle child = StartRoutine(WaitFrames(2));
    co_await Engine::WaitFor{child};
    log.push_back("child done");
  }
};

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override { owner = &t.scene.CreateObject("owner").AddComponent<Owner>(); }
  EngineTest::TestScene t;
  Owner* owner = nullptr;
};

TEST_F(RoutineTest, FirstPassRunsAtOnceAndEachWaitEndsInALaterFrame) {
  owner->StartRoutine(owner->WaitFrames(2));
  EXPECT_EQ(owner->log, (std::vector<std::string>{"begin"}));
  t.Step(3);
  EXPECT_EQ(owner->log, (std::vector<std::string>{"begin", "frame 1", "frame 2", "end"}));
}

TEST_F(RoutineTest, SecondsWaits) {
  struct Case {
    float seconds;
    const char* resumedIn;
  };
  // 60 frames per second; started before frame 1.
  const Case cases[] = {{0.0f, "after 1"}, {-1.0f, "after 1"}, {0.5f, "after 30"}, {1.0f, "after 60"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EngineTest::TestScene local;
    auto& o = local.scene.CreateObject("o").AddComponent<Owner>();
    o.StartRoutine(o.WaitSeconds(c.seconds));
    local.Step(70);
    ASSERT_EQ(o.log.size(), 2u);
    EXPECT_EQ(o.log[1], c.resumedIn);
  }
}

TEST_F(RoutineTest, PauseHoldsGameTimeWaitsButNotFramesOrRealTime) {
  t.scene.GetTime().SetTimeScale(0.0f);
  owner->StartRoutine(owner->WaitSeconds(0.1f));
  owner->StartRoutine(owner->WaitReal(0.1f));
  owner->StartRoutine(owner->WaitPhysics(1));
  auto& frames = t.scene.CreateObject("f").AddComponent<Owner>();
  frames.StartRoutine(frames.WaitFrames(1));
  t.Step(30);
  EXPECT_EQ(owner->log, (std::vector<std::string>{"begin", "real"}));
  EXPECT_EQ(frames.log.back(), "end");
  t.scene.GetTime().SetTimeScale(1.0f);
  t.Step(10);
  EXPECT_EQ(owner->log.size(), 4u);
}

TEST_F(RoutineTest, PhysicsStepWaitsFollowTheFixedClock) {
  owner->StartRoutine(owner->WaitPhysics(3));
  t.Step(6);  // 0.1 s: five fixed steps of 0.02
  EXPECT_EQ(owner->log, (std::vector<std::string>{"step 1", "step 2", "step 3"}));
}

TEST_F(RoutineTest, WhileIsTestedOncePerFrame) {
  bool hold = true;
  owner->StartRoutine(owner->WaitWhile(&hold));
  t.Step(3);
  EXPECT_TRUE(owner->log.empty());
  hold = false;
  t.Step();
  EXPECT_EQ(owner->log, (std::vector<std::string>{"released 4"}));
}

TEST_F(RoutineTest, StoppingFromInsideAndOutside) {
  owner->self = owner->StartRoutine(owner->StopsItself());
  const auto forever = owner->StartRoutine(owner->Forever());
  t.Step(2);
  EXPECT_FALSE(owner->self.IsRunning());
  owner->StopRoutine(forever);
  owner->StopRoutine(forever);  // twice is harmless
  t.Step(2);
  EXPECT_EQ(owner->log, (std::vector<std::string>{"a", "tick", "tick"}));
  EXPECT_EQ(t.scene.Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, DeactivationEndsRoutinesDisablingDoesNot) {
  owner->StartRoutine(owner->Forever());
  owner->SetEnabled(false);
  t.Step(2);
  EXPECT_EQ(owner->log.size(), 2u);
  owner->GetGameObject().SetActive(false);
  t.Step(2);
  EXPECT_EQ(owner->log.size(), 2u);
  EXPECT_EQ(t.scene.Routines().RunningCount(), 0u);
  // Starting on an inactive object is refused.
  EXPECT_FALSE(owner->StartRoutine(owner->Forever()).IsValid());
}

TEST_F(RoutineTest, DestroyEndsRoutinesAndFramesAreFreed) {
  owner->StartRoutine(owner->Forever());
  t.scene.Destroy(owner->GetGameObject());
  t.Step();
  EXPECT_EQ(t.scene.Routines().RunningCount(), 0u);
  t.Step(3);  // nothing resumes into the dead owner (ASan would catch it)
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutine) {
  Engine::LogCapture log;
  owner->StartRoutine(owner->Thrower());
  owner->StartRoutine(owner->Forever());
  t.Step(3);
  EXPECT_TRUE(log.Contains("routine failed"));
  EXPECT_EQ(t.scene.Routines().RunningCount(), 1u);
}

TEST_F(RoutineTest, RoutinesStartRoutinesAndWaitForThem) {
  owner->StartRoutine(owner->Parent());
  t.Step(4);
  EXPECT_EQ(owner->log, (std::vector<std::string>{"begin", "frame 1", "frame 2", "end", "child done"}));
}

}  // namespace
