#include <cmath>

#include "game/Participants/Monsters/States/HuntingState.h"
#include "game/Participants/Monsters/States/ToCenterState.h"
#include "game/Participants/Monsters/States/WalkingState.h"
#include "tests/game/Monsters/MonsterFixture.h"

namespace MonstersTest {
namespace {

using Participants::Monsters::MonsterMovement;
namespace States = Participants::Monsters::States;

float Flat(Vec3 a, Vec3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

struct Counts {
  int moving = 0;
  int staying = 0;
  int reached = 0;
  explicit Counts(MonsterMovement& m) {
    m.Moving.SubscribeFn([this] { ++moving; });
    m.Staying.SubscribeFn([this] { ++staying; });
    m.Reached.SubscribeFn([this] { ++reached; });
  }
};

TEST(MonsterMovement, OffsetsLieInTheSquareRing) {
  Engine::SystemRandom random(7);
  for (float radius : {4.0f, 6.0f, 0.5f}) {
    for (int i = 0; i < 200; ++i) {
      const Vec3 o = MonsterMovement::GetOffset(random, radius);
      EXPECT_GE(std::abs(o.x), radius * 0.5f);
      EXPECT_LT(std::abs(o.x), radius);
      EXPECT_GE(std::abs(o.z), radius * 0.5f);
      EXPECT_LT(std::abs(o.z), radius);
      EXPECT_EQ(o.y, 0.0f);
    }
  }
}

TEST(MonsterMovement, ANewDestinationReplacesTheOldArrival) {
  MonsterRig rig({.withAgent = true});
  rig.s.Step();
  rig.agent->SetEnabled(true);
  rig.movement->SetSpeed(6.0f);
  Counts c(*rig.movement);
  rig.movement->MoveTo({8, 0, 0});
  rig.s.StepSeconds(0.2);
  rig.movement->MoveTo({0, 0, 3});
  rig.s.StepSeconds(4.0);
  EXPECT_EQ(c.moving, 2);
  EXPECT_EQ(c.reached, 1);
  EXPECT_LT(Flat(rig.root->GetTransform().Position(), {0, 0, 3}), 0.3f);
}

TEST(MonsterMovement, DisableStopsTheArrivalCheck) {
  MonsterRig rig({.withAgent = true});
  rig.s.Step();
  rig.agent->SetEnabled(true);
  Counts c(*rig.movement);
  rig.movement->MoveTo({3, 0, 0});
  rig.movement->Disable();
  EXPECT_FALSE(rig.movement->IsActive());
  rig.s.StepSeconds(3.0);
  EXPECT_EQ(c.reached, 0);
  rig.movement->Enable();
  EXPECT_TRUE(rig.movement->IsActive());
}

TEST(FollowingStates, EnteredAndExitedWithinATenthSetsNoDestination) {
  MonsterRig rig;
  Player& p = rig.AddPlayer({0, 0, 9});
  Counts c(*rig.movement);
  States::HuntingState& hunting = rig.ai->HuntingState();
  hunting.SetTarget(&p);
  hunting.Enter();
  rig.s.StepSeconds(0.06);
  hunting.Exit();
  rig.s.StepSeconds(0.5);
  EXPECT_EQ(c.moving, 0);
  EXPECT_EQ(c.staying, 1);
}

TEST(FollowingStates, FollowEveryTenthAndSwitchTargetsOnTheNextStep) {
  MonsterRig rig({.withAgent = true});
  rig.s.Step();
  rig.agent->SetEnabled(true);
  Player& a = rig.AddPlayer({0, 0, 9});
  Player& b = rig.AddPlayer({-6, 0, -6});
  Counts c(*rig.movement);
  States::AttentionState& attention = rig.ai->AttentionState();
  attention.SetTarget(&a);
  attention.Enter();
  rig.s.StepSeconds(0.5);
  EXPECT_GE(c.moving, 4);
  EXPECT_LE(c.moving, 5);
  EXPECT_LT(Flat(rig.agent->Destination(), a.GetTransform().Position()), 0.1f);
  attention.SetTarget(&b);
  rig.s.StepSeconds(0.12);
  EXPECT_LT(Flat(rig.agent->Destination(), b.GetTransform().Position()), 0.1f);
  b.Die();
  b.GetTransform().SetPosition({-10, 0, 10});
  rig.s.StepSeconds(0.12);
  EXPECT_LT(Flat(rig.agent->Destination(), {-10, 0, 10}), 0.1f)
      << "a dead target is still followed";
  attention.Exit();
  EXPECT_FALSE(rig.agent->HasPath()) << "exiting leaves the monster standing";
}

TEST(WalkingState, WandersFromPointToPointInTheRing) {
  MonsterRig rig({.withAgent = true});
  rig.s.Step();
  rig.agent->SetEnabled(true);
  rig.movement->SetSpeed(6.0f);
  Counts c(*rig.movement);
  States::WalkingState& walking = rig.ai->WalkingState();
  walking.Enter();
  const Vec3 first = rig.agent->Destination();
  const float d = Flat(first, {0, 0, 0});
  EXPECT_GE(d, 6.0f / std::sqrt(2.0f) - 0.01f);
  EXPECT_LT(d, 6.0f * std::sqrt(2.0f));
  rig.s.StepSeconds(6.0);
  EXPECT_GE(c.reached, 1);
  EXPECT_EQ(c.moving, c.reached + 1) << "a new point on every arrival";
  walking.Exit();
  EXPECT_EQ(c.staying, 1);
  const int moves = c.moving;
  rig.s.StepSeconds(3.0);
  EXPECT_EQ(c.moving, moves) << "no new point once exited";
}

TEST(ToCenterState, WalksBackAndReportsArrivalOnce) {
  MonsterRig rig({.withAgent = true}, {6, 0, 0});
  rig.s.Step();
  rig.agent->SetEnabled(true);
  rig.movement->SetSpeed(4.0f);
  States::ToCenterState state;
  state.Init({0, 3, 0}, rig.movement);
  EXPECT_EQ(state.Center(), Vec3(0, 0, 0)) << "the centre lies on the floor";
  int reached = 0;
  state.Reached.SubscribeFn([&] { ++reached; });
  state.Enter();
  rig.s.StepSeconds(0.5);
  EXPECT_EQ(reached, 0);
  rig.s.StepSeconds(3.0);
  EXPECT_EQ(reached, 1);
  EXPECT_LE(Flat(rig.root->GetTransform().Position(), {0, 0, 0}), 1.0f);
  state.Exit();
}

TEST(ToCenterState, EnteredWithinAMetreArrivesOnTheFirstCheck) {
  MonsterRig rig({}, {0.5f, 0, 0.5f});
  States::ToCenterState state;
  state.Init({0, 0, 0}, rig.movement);
  int reached = 0;
  state.Reached.SubscribeFn([&] { ++reached; });
  state.Enter();
  EXPECT_EQ(reached, 0);
  rig.s.Step();
  EXPECT_EQ(reached, 1);
  rig.s.Step(5);
  EXPECT_EQ(reached, 1);
}

}  // namespace
}  // namespace MonstersTest
