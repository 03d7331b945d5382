// The machine's call order: each state writes "+X" on Enter and "-X" on Exit into one log, and
// may be told to change state from inside its own Enter or Exit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "engine/Core/StateMachine.h"

namespace {

// A state that records its calls in a log shared with the other states, so one string shows their
// order across the whole machine.
struct Logged : Engine::MachineState {
  std::string* Log = nullptr;
  char Id = '?';
  std::string name;
  std::function<void()> OnEnter;
  std::function<void()> OnExit;

  Logged(std::string& l, char c) : Log(&l), Id(c), name(std::string("Test::") + c) {}
  void Enter() override {
    *Log += '+';
    *Log += Id;
    // The hook is cleared before it runs. A nested ChangeTo may call Enter or Exit on this same
    // state again, and a hook still in place would then recurse without end.
    if (auto once = std::exchange(OnEnter, nullptr)) once();
  }
  void Exit() override {
    *Log += '-';
    *Log += Id;
    if (auto once = std::exchange(OnExit, nullptr)) once();
  }
  // The view points into the name member, so it is valid only while this state lives.
  std::string_view Name() const override { return name; }
};

// Log is declared before the states because they take its address. Copying a Rig would leave the
// copied states writing to the first one's log.
struct Rig {
  std::string Log;
  Logged A{Log, 'a'};
  Logged B{Log, 'b'};
  Logged C{Log, 'c'};
  Engine::StateMachine<Logged> Machine;
};

TEST(StateMachine, StartsEmptyAndLeavingNothingDoesNothing) {
  Rig r;
  EXPECT_EQ(r.Machine.Current(), nullptr);
  EXPECT_FALSE(r.Machine.IsIn(r.A));
  EXPECT_TRUE(r.Machine.CurrentName().empty());
  r.Machine.Leave();
  EXPECT_EQ(r.Log, "");
  EXPECT_EQ(r.Machine.Current(), nullptr);
}

TEST(StateMachine, ChangesExitTheOldStateBeforeEnteringTheNew) {
  Rig r;
  r.Machine.ChangeTo(r.A);
  EXPECT_EQ(r.Log, "+a");
  r.Machine.ChangeTo(r.B);
  EXPECT_EQ(r.Log, "+a-a+b");
  EXPECT_EQ(r.Machine.Current(), &r.B);
  EXPECT_TRUE(r.Machine.IsIn(r.B));
  EXPECT_FALSE(r.Machine.IsIn(r.A));
  EXPECT_EQ(r.Machine.CurrentName(), "Test::b");
}

TEST(StateMachine, ReenteringTheCurrentStateExitsAndEntersIt) {
  Rig r;
  r.Machine.ChangeTo(r.A);
  r.Machine.ChangeTo(r.A);
  EXPECT_EQ(r.Log, "+a-a+a");
  EXPECT_TRUE(r.Machine.IsIn(r.A));
}

TEST(StateMachine, TheChangeTakesEffectBetweenExitAndEnter) {
  Rig r;
  r.Machine.ChangeTo(r.A);
  const Logged* duringExit = nullptr;
  const Logged* duringEnter = nullptr;
  r.A.OnExit = [&] { duringExit = r.Machine.Current(); };
  r.B.OnEnter = [&] { duringEnter = r.Machine.Current(); };
  r.Machine.ChangeTo(r.B);
  // Exit still sees the old state as current, and Enter already sees the new one.
  EXPECT_EQ(duringExit, &r.A);
  EXPECT_EQ(duringEnter, &r.B);
}

TEST(StateMachine, LeftStatesStayCurrentAndAreExitedAgainByTheNextCall) {
  Rig r;
  r.Machine.ChangeTo(r.A);
  r.Machine.Leave();
  EXPECT_EQ(r.Log, "+a-a");
  EXPECT_TRUE(r.Machine.IsIn(r.A));
  EXPECT_EQ(r.Machine.CurrentName(), "Test::a");
  r.Machine.Leave();
  r.Machine.ChangeTo(r.B);
  // The first -a is from the first Leave, the second from the second Leave, and the third from
  // ChangeTo, because Leave does not clear the current state.
  EXPECT_EQ(r.Log, "+a-a-a-a+b");
  EXPECT_TRUE(r.Machine.IsIn(r.B));
}

TEST(StateMachine, AChangeInsideExitRunsInFullAndTheOuterChangeWins) {
  Rig r;
  r.Machine.ChangeTo(r.A);
  r.A.OnExit = [&] { r.Machine.ChangeTo(r.C); };
  r.Machine.ChangeTo(r.B);
  // a's exit chooses c: a is exited again from inside, c entered, then c is exited as well,
  // and b entered last.
  EXPECT_EQ(r.Log, "+a-a-a+c-c+b");
  EXPECT_TRUE(r.Machine.IsIn(r.B));
}

TEST(StateMachine, AChangeInsideExitDuringLeaveIsExitedToo) {
  Rig r;
  r.Machine.ChangeTo(r.A);
  r.A.OnExit = [&] { r.Machine.ChangeTo(r.C); };
  r.Machine.Leave();
  // Leave exits a, whose hook changes to c: that exits a once more and enters c. Back in Leave, c
  // is now current and gets the final -c.
  EXPECT_EQ(r.Log, "+a-a-a+c-c");
  EXPECT_TRUE(r.Machine.IsIn(r.C)) << "the state left is the one the nested change entered";
}

TEST(StateMachine, AChangeInsideEnterRunsAtOnceAndIsTheLaterWord) {
  Rig r;
  r.B.OnEnter = [&] { r.Machine.ChangeTo(r.C); };
  r.Machine.ChangeTo(r.A);
  r.Machine.ChangeTo(r.B);
  // The hook runs after +b is logged, so the nested change exits b normally before entering c. The
  // outer change has nothing left to do and does not bring b back.
  EXPECT_EQ(r.Log, "+a-a+b-b+c");
  EXPECT_TRUE(r.Machine.IsIn(r.C));
}

}  // namespace
