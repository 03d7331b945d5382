/*
 * Checks when coroutines run by a component resume, and what ends them. Owner supplies small
 * routines that append to its Log, and each test starts some, steps the scene and compares the
 * log, so both order and frame numbers are covered. A routine runs up to its first co_await inside
 * StartRoutine; after that it moves on only while the scene is stepped. Frames last 1/60 s and
 * fixed steps 0.02 s, which is where the expected numbers come from.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestScene.h"

namespace {

using Engine::Routine;

class Owner : public Engine::Component {
 public:
  std::vector<std::string> Log;
  // Read by StopsItself when it resumes. The test has to assign it after StartRoutine returns and
  // before the next frame.
  Engine::RoutineHandle Self;

  Routine WaitFrames(int n) {
    Log.push_back("begin");
    for (int i = 0; i < n; ++i) {
      co_await Engine::NextFrame{};
      Log.push_back("frame " + std::to_string(GetTime().FrameCount()));
    }
    Log.push_back("end");
  }
  Routine WaitSeconds(float s) {
    Log.push_back("begin");
    co_await Engine::Seconds{s};
    Log.push_back("after " + std::to_string(GetTime().FrameCount()));
  }
  Routine WaitReal(float s) {
    co_await Engine::RealSeconds{s};
    Log.push_back("real");
  }
  Routine WaitPhysics(int n) {
    for (int i = 0; i < n; ++i) {
      co_await Engine::NextPhysicsStep{};
      Log.push_back("step " + std::to_string(GetTime().FixedStepCount()));
    }
  }
  Routine WaitWhile(const bool* flag) {
    // The lambda copies the pointer, not the flag, so the caller's bool must outlive the wait.
    co_await Engine::While{[flag] { return *flag; }};
    Log.push_back("released " + std::to_string(GetTime().FrameCount()));
  }
  Routine StopsItself() {
    // This wait is needed: the first pass runs before StartRoutine has returned the handle, so
    // Self would not be set yet.
    co_await Engine::NextFrame{};
    Log.push_back("a");
    // Stopping does not unwind the body at this point. It carries on to the next co_await and is
    // not resumed from there, so "never" stays out of the log.
    StopRoutine(Self);
    co_await Engine::NextFrame{};
    Log.push_back("never");
  }
  Routine Forever() {
    while (true) {
      co_await Engine::NextFrame{};
      Log.push_back("tick");
    }
  }
  Routine Thrower() {
    co_await Engine::NextFrame{};
    throw std::runtime_error("routine failed");
  }
  Routine Parent() {
    // The child's first pass runs within this call, so "begin" is logged before the parent starts
    // to wait.
    Engine::RoutineHandle child = StartRoutine(WaitFrames(2));
    co_await Engine::WaitFor{child};
    Log.push_back("child done");
  }
};

class RoutineTest : public ::testing::Test {
 protected:
  // The scene owns the component; _owner is a plain pointer and must not be used once its object
  // is destroyed.
  void SetUp() override { _owner = &_t.Scene.CreateObject("owner").AddComponent<Owner>(); }
  EngineTest::TestScene _t;
  Owner* _owner = nullptr;
};

TEST_F(RoutineTest, FirstPassRunsAtOnceAndEachWaitEndsInALaterFrame) {
  _owner->StartRoutine(_owner->WaitFrames(2));
  EXPECT_EQ(_owner->Log, (std::vector<std::string>{"begin"}));
  // One frame more than the routine needs, to show that a finished routine logs nothing further.
  _t.Step(3);
  EXPECT_EQ(_owner->Log, (std::vector<std::string>{"begin", "frame 1", "frame 2", "end"}));
}

TEST_F(RoutineTest, SecondsWaits) {
  struct Case {
    float Seconds;
    const char* ResumedIn;
  };
  // 60 frames per second; started before frame 1.
  const Case cases[] = {
      {0.0f, "after 1"}, {-1.0f, "after 1"}, {0.5f, "after 30"}, {1.0f, "after 60"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Seconds);
    // A new scene for each case restarts the frame count, which the expected strings depend on.
    EngineTest::TestScene local;
    auto& o = local.Scene.CreateObject("o").AddComponent<Owner>();
    o.StartRoutine(o.WaitSeconds(c.Seconds));
    local.Step(70);
    ASSERT_EQ(o.Log.size(), 2u);
    EXPECT_EQ(o.Log[1], c.ResumedIn);
  }
}

TEST_F(RoutineTest, PauseHoldsGameTimeWaitsButNotFramesOrRealTime) {
  _t.Scene.GetTime().SetTimeScale(0.0f);
  _owner->StartRoutine(_owner->WaitSeconds(0.1f));
  _owner->StartRoutine(_owner->WaitReal(0.1f));
  _owner->StartRoutine(_owner->WaitPhysics(1));
  auto& frames = _t.Scene.CreateObject("f").AddComponent<Owner>();
  frames.StartRoutine(frames.WaitFrames(1));
  // 30 frames are 0.5 s of real time, well past the 0.1 s real wait. At scale 0 no game time
  // passes and no fixed step runs, so the other two waits hold.
  _t.Step(30);
  EXPECT_EQ(_owner->Log, (std::vector<std::string>{"begin", "real"}));
  EXPECT_EQ(frames.Log.back(), "end");
  _t.Scene.GetTime().SetTimeScale(1.0f);
  // 10 frames are about 0.17 s, enough for both the 0.1 s wait and one fixed step; each adds an
  // entry to the two already logged.
  _t.Step(10);
  EXPECT_EQ(_owner->Log.size(), 4u);
}

TEST_F(RoutineTest, PhysicsStepWaitsFollowTheFixedClock) {
  _owner->StartRoutine(_owner->WaitPhysics(3));
  _t.Step(6);  // 0.1 s: five fixed steps of 0.02
  EXPECT_EQ(_owner->Log, (std::vector<std::string>{"step 1", "step 2", "step 3"}));
}

TEST_F(RoutineTest, WhileIsTestedOncePerFrame) {
  bool hold = true;
  _owner->StartRoutine(_owner->WaitWhile(&hold));
  _t.Step(3);
  EXPECT_TRUE(_owner->Log.empty());
  hold = false;
  _t.Step();
  EXPECT_EQ(_owner->Log, (std::vector<std::string>{"released 4"}));
}

TEST_F(RoutineTest, StoppingFromInsideAndOutside) {
  _owner->Self = _owner->StartRoutine(_owner->StopsItself());
  const auto forever = _owner->StartRoutine(_owner->Forever());
  _t.Step(2);
  EXPECT_FALSE(_owner->Self.IsRunning());
  _owner->StopRoutine(forever);
  _owner->StopRoutine(forever);  // twice is harmless
  _t.Step(2);
  // "a" comes first because StopsItself was started first. Forever ticks in both of the first two
  // frames and not after it is stopped.
  EXPECT_EQ(_owner->Log, (std::vector<std::string>{"a", "tick", "tick"}));
  EXPECT_EQ(_t.Scene.Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, DeactivationEndsRoutinesDisablingDoesNot) {
  _owner->StartRoutine(_owner->Forever());
  _owner->SetEnabled(false);
  _t.Step(2);
  EXPECT_EQ(_owner->Log.size(), 2u);
  _owner->GetGameObject().SetActive(false);
  _t.Step(2);
  EXPECT_EQ(_owner->Log.size(), 2u);
  EXPECT_EQ(_t.Scene.Routines().RunningCount(), 0u);
  // Starting on an inactive object is refused.
  EXPECT_FALSE(_owner->StartRoutine(_owner->Forever()).IsValid());
}

TEST_F(RoutineTest, DestroyEndsRoutinesAndFramesAreFreed) {
  _owner->StartRoutine(_owner->Forever());
  _t.Scene.Destroy(_owner->GetGameObject());
  _t.Step();
  EXPECT_EQ(_t.Scene.Routines().RunningCount(), 0u);
  _t.Step(3);  // nothing resumes into the dead owner (ASan would catch it)
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutine) {
  Engine::LogCapture log;
  _owner->StartRoutine(_owner->Thrower());
  _owner->StartRoutine(_owner->Forever());
  _t.Step(3);
  EXPECT_TRUE(log.Contains("routine failed"));
  // The one left is Forever: the throw in frame 1 neither escapes from Step nor stops its
  // neighbour on the same component.
  EXPECT_EQ(_t.Scene.Routines().RunningCount(), 1u);
}

TEST_F(RoutineTest, RoutinesStartRoutinesAndWaitForThem) {
  _owner->StartRoutine(_owner->Parent());
  _t.Step(4);
  EXPECT_EQ(_owner->Log,
            (std::vector<std::string>{"begin", "frame 1", "frame 2", "end", "child done"}));
}

}  // namespace
