// The machine's call order: each state writes "+X" on Enter and "-X" on Exit into one log, and
// may be told to change state from inside its own Enter or Exit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "engine/Core/StateMachine.h"

namespace {

struct Logged : Engine::MachineState {
  std::string* log = nullptr;
  char id = '?';
  std::string name;
  std::function<void()> onEnter;
  std::function<void()> onExit;

  Logged(std::string& l, char c) : log(&l), id(c), name(std::string("Test::") + c) {}
  void Enter() override {
    *log += '+';
    *log += id;
    if (auto once = std::exchange(onEnter, nullptr)) once();
  }
  void Exit() override {
    *log += '-';
    *log += id;
    if (auto once = std::exchange(onExit, nullptr)) once();
  }
  std::string_view Name() const override { return name; }
};

struct Rig {
  std::string log;
  Logged a{log, 'a'};
  Logged b{log, 'b'};
  Logged c{log, 'c'};
  Engine::StateMachine<Logged> machine;
};

TEST(StateMachine, StartsEmptyAndLeavingNothingDoesNothing) {
  Rig r;
  EXPECT_EQ(r.machine.Current(), nullptr);
  EXPECT_FALSE(r.machine.IsIn(r.a));
  EXPECT_TRUE(r.machine.CurrentName().empty());
  r.machine.Leave();
  EXPECT_EQ(r.log, "");
  EXPECT_EQ(r.machine.Current(), nullptr);
}

TEST(StateMachine, ChangesExitTheOldStateBeforeEnteringTheNew) {
  Rig r;
  r.machine.ChangeTo(r.a);
  EXPECT_EQ(r.log, "+a");
  r.machine.ChangeTo(r.b);
  EXPECT_EQ(r.log, "+a-a+b");
  EXPECT_EQ(r.machine.Current(), &r.b);
  EXPECT_TRUE(r.machine.IsIn(r.b));
  EXPECT_FALSE(r.machine.IsIn(r.a));
  EXPECT_EQ(r.machine.CurrentName(), "Test::b");
}

TEST(StateMachine, ReenteringTheCurrentStateExitsAndEntersIt) {
  Rig r;
  r.machine.ChangeTo(r.a);
  r.machine.ChangeTo(r.a);
  EXPECT_EQ(r.log, "+a-a+a");
  EXPECT_TRUE(r.machine.IsIn(r.a));
}

TEST(StateMachine, TheChangeTakesEffectBetweenExitAndEnter) {
  Rig r;
  r.machine.ChangeTo(r.a);
  const Logged* duringExit = nullptr;
  const Logged* duringEnter = nullptr;
  r.a.onExit = [&] { duringExit = r.machine.Current(); };
  r.b.onEnter = [&] { duringEnter = r.machine.Current(); };
  r.machine.ChangeTo(r.b);
  EXPECT_EQ(duringExit, &r.a);
  EXPECT_EQ(duringEnter, &r.b);
}

TEST(StateMachine, LeftStatesStayCurrentAndAreExitedAgainByTheNextCall) {
  Rig r;
  r.machine.ChangeTo(r.a);
  r.machine.Leave();
  EXPECT_EQ(r.log, "+a-a");
  EXPECT_TRUE(r.machine.IsIn(r.a));
  EXPECT_EQ(r.machine.CurrentName(), "Test::a");
  r.machine.Leave();
  r.machine.ChangeTo(r.b);
  EXPECT_EQ(r.log, "+a-a-a-a+b");
  EXPECT_TRUE(r.machine.IsIn(r.b));
}

TEST(StateMachine, AChangeInsideExitRunsInFullAndTheOuterChangeWins) {
  Rig r;
  r.machine.ChangeTo(r.a);
  r.a.onExit = [&] { r.machine.ChangeTo(r.c); };
  r.machine.ChangeTo(r.b);
  // a's exit chooses c: a is exited again from inside, c entered, then c is exited as well,
  // and b entered last.
  EXPECT_EQ(r.log, "+a-a-a+c-c+b");
  EXPECT_TRUE(r.machine.IsIn(r.b));
}

TEST(StateMachine, AChangeInsideExitDuringLeaveIsExitedToo) {
  Rig r;
  r.machine.ChangeTo(r.a);
  r.a.onExit = [&] { r.machine.ChangeTo(r.c); };
  r.machine.Leave();
  EXPECT_EQ(r.log, "+a-a-a+c-c");
  EXPECT_TRUE(r.machine.IsIn(r.c)) << "the state left is the one the nested change entered";
}

TEST(StateMachine, AChangeInsideEnterRunsAtOnceAndIsTheLaterWord) {
  Rig r;
  r.b.onEnter = [&] { r.machine.ChangeTo(r.c); };
  r.machine.ChangeTo(r.a);
  r.machine.ChangeTo(r.b);
  EXPECT_EQ(r.log, "+a-a+b-b+c");
  EXPECT_TRUE(r.machine.IsIn(r.c));
}

}  // namespace
