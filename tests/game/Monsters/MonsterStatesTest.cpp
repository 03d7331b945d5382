/*
 * Exercises the mover and the single states without starting the brain, so the tests enter and
 * exit states themselves and switch the agent on by hand where walking matters. A state passes
 * destinations to the mover, the mover raises Moving, Staying and Reached, and the tests count
 * those events or read the agent's destination. Tests of timing alone use a rig without an agent,
 * whose body stays where it was put.
 */
#include <cmath>

#include "game/Participants/Monsters/States/HuntingState.h"
#include "game/Participants/Monsters/States/ToCenterState.h"
#include "game/Participants/Monsters/States/WalkingState.h"
#include "tests/game/Monsters/MonsterFixture.h"

namespace MonstersTest {
namespace {

using Participants::Monsters::MonsterMovement;
namespace States = Participants::Monsters::States;

// Height is ignored, because destinations and arrivals are judged on the floor plane.
float Flat(Vec3 a, Vec3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

struct Counts {
  int Moving = 0;
  int Staying = 0;
  int Reached = 0;
  // The handlers hold this object's address, so it must stay in place and not be copied or moved
  // while events can still be raised.
  explicit Counts(MonsterMovement& m) {
    m.Moving.SubscribeFn([this] { ++Moving; });
    m.Staying.SubscribeFn([this] { ++Staying; });
    m.Reached.SubscribeFn([this] { ++Reached; });
  }
};

TEST(MonsterMovement, OffsetsLieInTheSquareRing) {
  // A fixed seed makes the samples the same in each run.
  Engine::SystemRandom random(7);
  for (float radius : {4.0f, 6.0f, 0.5f}) {
    for (int i = 0; i < 200; ++i) {
      const Vec3 o = MonsterMovement::GetOffset(random, radius);
      // Both axes keep at least half the radius, so the points fall in four corner squares. With
      // radius 6, x and z each measure from 3 up to but not including 6, on either side of zero.
      EXPECT_GE(std::abs(o.x), radius * 0.5f);
      EXPECT_LT(std::abs(o.x), radius);
      EXPECT_GE(std::abs(o.z), radius * 0.5f);
      EXPECT_LT(std::abs(o.z), radius);
      EXPECT_EQ(o.y, 0.0f);
    }
  }
}

TEST(MonsterMovement, ANewDestinationReplacesTheOldArrival) {
  MonsterRig rig({.WithAgent = true});
  rig.S.Step();
  rig.Agent->SetEnabled(true);
  rig.Movement->SetSpeed(6.0f);
  Counts c(*rig.Movement);
  rig.Movement->MoveTo({8, 0, 0});
  rig.S.StepSeconds(0.2);
  // Given while the first walk is still under way. Both orders raise Moving, but the abandoned one
  // must never report an arrival.
  rig.Movement->MoveTo({0, 0, 3});
  rig.S.StepSeconds(4.0);
  EXPECT_EQ(c.Moving, 2);
  EXPECT_EQ(c.Reached, 1);
  EXPECT_LT(Flat(rig.Root->GetTransform().Position(), {0, 0, 3}), 0.3f);
}

TEST(MonsterMovement, DisableStopsTheArrivalCheck) {
  MonsterRig rig({.WithAgent = true});
  rig.S.Step();
  rig.Agent->SetEnabled(true);
  Counts c(*rig.Movement);
  rig.Movement->MoveTo({3, 0, 0});
  rig.Movement->Disable();
  EXPECT_FALSE(rig.Movement->IsActive());
  // Long enough for an arrival check left running to have its chance to report.
  rig.S.StepSeconds(3.0);
  EXPECT_EQ(c.Reached, 0);
  rig.Movement->Enable();
  EXPECT_TRUE(rig.Movement->IsActive());
}

TEST(FollowingStates, EnteredAndExitedWithinATenthSetsNoDestination) {
  MonsterRig rig;
  Player& p = rig.AddPlayer({0, 0, 9});
  Counts c(*rig.Movement);
  States::HuntingState& hunting = rig.Ai->HuntingState();
  hunting.SetTarget(&p);
  hunting.Enter();
  // Three frames, short of the 0.1 s after which the first destination is set. The wait after Exit
  // shows that the repeating step was cancelled and not merely late.
  rig.S.StepSeconds(0.06);
  hunting.Exit();
  rig.S.StepSeconds(0.5);
  EXPECT_EQ(c.Moving, 0);
  EXPECT_EQ(c.Staying, 1);
}

TEST(FollowingStates, FollowEveryTenthAndSwitchTargetsOnTheNextStep) {
  MonsterRig rig({.WithAgent = true});
  rig.S.Step();
  rig.Agent->SetEnabled(true);
  Player& a = rig.AddPlayer({0, 0, 9});
  Player& b = rig.AddPlayer({-6, 0, -6});
  Counts c(*rig.Movement);
  States::AttentionState& attention = rig.Ai->AttentionState();
  attention.SetTarget(&a);
  attention.Enter();
  rig.S.StepSeconds(0.5);
  // Half a second holds five steps of 0.1 s, but the last may fall just beyond the final frame, so
  // four is accepted too.
  EXPECT_GE(c.Moving, 4);
  EXPECT_LE(c.Moving, 5);
  EXPECT_LT(Flat(rig.Agent->Destination(), a.GetTransform().Position()), 0.1f);
  attention.SetTarget(&b);
  // One 0.1 s step plus a frame to spare: the new target takes effect at the next step, not inside
  // SetTarget.
  rig.S.StepSeconds(0.12);
  EXPECT_LT(Flat(rig.Agent->Destination(), b.GetTransform().Position()), 0.1f);
  // The state follows the target's position without asking whether it is alive; leaving a dead
  // target is up to the brain.
  b.Die();
  b.GetTransform().SetPosition({-10, 0, 10});
  rig.S.StepSeconds(0.12);
  EXPECT_LT(Flat(rig.Agent->Destination(), {-10, 0, 10}), 0.1f)
      << "a dead target is still followed";
  attention.Exit();
  EXPECT_FALSE(rig.Agent->HasPath()) << "exiting leaves the monster standing";
}

TEST(WalkingState, WandersFromPointToPointInTheRing) {
  MonsterRig rig({.WithAgent = true});
  rig.S.Step();
  rig.Agent->SetEnabled(true);
  rig.Movement->SetSpeed(6.0f);
  Counts c(*rig.Movement);
  States::WalkingState& walking = rig.Ai->WalkingState();
  walking.Enter();
  const Vec3 first = rig.Agent->Destination();
  const float d = Flat(first, {0, 0, 0});
  // These are the nearest and farthest corners of the ring for radius 6: 3√2, about 4.24 m, and
  // 6√2, about 8.49 m. The 0.01 allows for rounding.
  EXPECT_GE(d, 6.0f / std::sqrt(2.0f) - 0.01f);
  EXPECT_LT(d, 6.0f * std::sqrt(2.0f));
  rig.S.StepSeconds(6.0);
  EXPECT_GE(c.Reached, 1);
  // Entering gives the first destination and each arrival gives one more, so Moving stays one
  // ahead of Reached.
  EXPECT_EQ(c.Moving, c.Reached + 1) << "a new point on every arrival";
  walking.Exit();
  EXPECT_EQ(c.Staying, 1);
  const int moves = c.Moving;
  rig.S.StepSeconds(3.0);
  EXPECT_EQ(c.Moving, moves) << "no new point once exited";
}

TEST(ToCenterState, WalksBackAndReportsArrivalOnce) {
  MonsterRig rig({.WithAgent = true}, {6, 0, 0});
  rig.S.Step();
  rig.Agent->SetEnabled(true);
  rig.Movement->SetSpeed(4.0f);
  States::ToCenterState state;
  // The height of 3 is dropped, so a centre given above the floor can still be reached on foot.
  state.Init({0, 3, 0}, rig.Movement);
  EXPECT_EQ(state.Center(), Vec3(0, 0, 0)) << "the centre lies on the floor";
  int reached = 0;
  state.Reached.SubscribeFn([&] { ++reached; });
  state.Enter();
  rig.S.StepSeconds(0.5);
  EXPECT_EQ(reached, 0);
  // Arrival means coming within 1 m, so about 5 of the 6 m have to be walked. The monster then
  // remains inside that range, and the event must still come just once.
  rig.S.StepSeconds(3.0);
  EXPECT_EQ(reached, 1);
  EXPECT_LE(Flat(rig.Root->GetTransform().Position(), {0, 0, 0}), 1.0f);
  state.Exit();
}

TEST(ToCenterState, EnteredWithinAMetreArrivesOnTheFirstCheck) {
  // √(0.5² + 0.5²) is about 0.71 m, already inside the 1 m limit.
  MonsterRig rig({}, {0.5f, 0, 0.5f});
  States::ToCenterState state;
  state.Init({0, 0, 0}, rig.Movement);
  int reached = 0;
  state.Reached.SubscribeFn([&] { ++reached; });
  state.Enter();
  // Enter itself reports nothing, so a listener is not called while the state is still being
  // entered; the event waits for the next frame.
  EXPECT_EQ(reached, 0);
  rig.S.Step();
  EXPECT_EQ(reached, 1);
  rig.S.Step(5);
  EXPECT_EQ(reached, 1);
}

}  // namespace
}  // namespace MonstersTest
