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
  void SetUp() override { _owner = &_t.scene.CreateObject("owner").AddComponent<Owner>(); }
  EngineTest::TestScene _t;
  Owner* _owner = nullptr;
};

TEST_F(RoutineTest, FirstPassRunsAtOnceAndEachWaitEndsInALaterFrame) {
  _owner->StartRoutine(_owner->WaitFrames(2));
  EXPECT_EQ(_owner->log, (std::vector<std::string>{"begin"}));
  _t.Step(3);
  EXPECT_EQ(_owner->log, (std::vector<std::string>{"begin", "frame 1", "frame 2", "end"}));
}

TEST_F(RoutineTest, SecondsWaits) {
  struct Case {
    float seconds;
    const char* resumedIn;
  };
  // 60 frames per second; started before frame 1.
  const Case cases[] = {
      {0.0f, "after 1"}, {-1.0f, "after 1"}, {0.5f, "after 30"}, {1.0f, "after 60"}};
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
  _t.scene.GetTime().SetTimeScale(0.0f);
  _owner->StartRoutine(_owner->WaitSeconds(0.1f));
  _owner->StartRoutine(_owner->WaitReal(0.1f));
  _owner->StartRoutine(_owner->WaitPhysics(1));
  auto& frames = _t.scene.CreateObject("f").AddComponent<Owner>();
  frames.StartRoutine(frames.WaitFrames(1));
  _t.Step(30);
  EXPECT_EQ(_owner->log, (std::vector<std::string>{"begin", "real"}));
  EXPECT_EQ(frames.log.back(), "end");
  _t.scene.GetTime().SetTimeScale(1.0f);
  _t.Step(10);
  EXPECT_EQ(_owner->log.size(), 4u);
}

TEST_F(RoutineTest, PhysicsStepWaitsFollowTheFixedClock) {
  _owner->StartRoutine(_owner->WaitPhysics(3));
  _t.Step(6);  // 0.1 s: five fixed steps of 0.02
  EXPECT_EQ(_owner->log, (std::vector<std::string>{"step 1", "step 2", "step 3"}));
}

TEST_F(RoutineTest, WhileIsTestedOncePerFrame) {
  bool hold = true;
  _owner->StartRoutine(_owner->WaitWhile(&hold));
  _t.Step(3);
  EXPECT_TRUE(_owner->log.empty());
  hold = false;
  _t.Step();
  EXPECT_EQ(_owner->log, (std::vector<std::string>{"released 4"}));
}

TEST_F(RoutineTest, StoppingFromInsideAndOutside) {
  _owner->self = _owner->StartRoutine(_owner->StopsItself());
  const auto forever = _owner->StartRoutine(_owner->Forever());
  _t.Step(2);
  EXPECT_FALSE(_owner->self.IsRunning());
  _owner->StopRoutine(forever);
  _owner->StopRoutine(forever);  // twice is harmless
  _t.Step(2);
  EXPECT_EQ(_owner->log, (std::vector<std::string>{"a", "tick", "tick"}));
  EXPECT_EQ(_t.scene.Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, DeactivationEndsRoutinesDisablingDoesNot) {
  _owner->StartRoutine(_owner->Forever());
  _owner->SetEnabled(false);
  _t.Step(2);
  EXPECT_EQ(_owner->log.size(), 2u);
  _owner->GetGameObject().SetActive(false);
  _t.Step(2);
  EXPECT_EQ(_owner->log.size(), 2u);
  EXPECT_EQ(_t.scene.Routines().RunningCount(), 0u);
  // Starting on an inactive object is refused.
  EXPECT_FALSE(_owner->StartRoutine(_owner->Forever()).IsValid());
}

TEST_F(RoutineTest, DestroyEndsRoutinesAndFramesAreFreed) {
  _owner->StartRoutine(_owner->Forever());
  _t.scene.Destroy(_owner->GetGameObject());
  _t.Step();
  EXPECT_EQ(_t.scene.Routines().RunningCount(), 0u);
  _t.Step(3);  // nothing resumes into the dead owner (ASan would catch it)
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutine) {
  Engine::LogCapture log;
  _owner->StartRoutine(_owner->Thrower());
  _owner->StartRoutine(_owner->Forever());
  _t.Step(3);
  EXPECT_TRUE(log.Contains("routine failed"));
  EXPECT_EQ(_t.scene.Routines().RunningCount(), 1u);
}

TEST_F(RoutineTest, RoutinesStartRoutinesAndWaitForThem) {
  _owner->StartRoutine(_owner->Parent());
  _t.Step(4);
  EXPECT_EQ(_owner->log,
            (std::vector<std::string>{"begin", "frame 1", "frame 2", "end", "child done"}));
}

}  // namespace
