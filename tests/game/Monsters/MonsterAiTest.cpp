#include <string>
#include <vector>

#include "tests/game/Monsters/MonsterFixture.h"

namespace MonstersTest {
namespace {

// The brain driven through its vision's events, with the timeline read at chosen moments.
// FindingDuration 1 s, LossDelay 1.5 s.
struct Brain : MonsterRig {
  Player& target = AddPlayer({0, 0, 30});
  Brain() { ai->Begin(); }
  void Found(Participants::Participant& p) { vision->TargetFound.Raise(p); }
  void Found() { Found(target); }
  void Lost() { vision->TargetLost.Raise(); }
  void Died() { vision->TargetDied.Raise(); }
  void Edge() { vision->EdgeReached.Raise(); }
};

bool SameRgb(Engine::Rgba a, Engine::Rgba b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

TEST(MonsterAi, BeginsWalkingWithSightOnAndTheWalkingTint) {
  MonsterRig rig;
  EXPECT_TRUE(rig.ai->StateName().empty());
  EXPECT_EQ(rig.ai->CurrentState(), nullptr);
  rig.ai->Begin();
  EXPECT_TRUE(rig.In(kWalking));
  EXPECT_EQ(rig.ai->StateName(), rig.ai->WalkingState().Name()) << "what the overlay shows";
  EXPECT_TRUE(rig.vision->Enabled());
  EXPECT_TRUE(SameRgb(rig.ConeColor(), rig.walking->Color()));
  EXPECT_FLOAT_EQ(rig.ConeColor().a, 0.0f) << "the tint keeps the alpha the fade is at";
}

TEST(MonsterAi, CenterIsTheSpawnPoint) {
  MonsterRig rig({}, {3.0f, 0.0f, -4.0f});
  rig.root->GetTransform().SetPosition({9, 0, 9});
  EXPECT_EQ(rig.ai->Center(), Vec3(3.0f, 0.0f, -4.0f));
}

TEST(MonsterAi, ASightingForOneStepStillEscalatesToAHunt) {
  Brain b;
  b.Found();
  EXPECT_TRUE(b.In(kAttention));
  EXPECT_TRUE(SameRgb(b.ConeColor(), b.attention->Color()));
  b.s.Step();
  b.Lost();
  b.s.StepSeconds(0.9);
  EXPECT_TRUE(b.In(kAttention));
  b.s.StepSeconds(0.2);
  EXPECT_TRUE(b.In(kHunting));
  EXPECT_TRUE(b.ai->IsAngry());
  EXPECT_EQ(b.ai->HuntingState().Target(), &b.target);
  b.s.StepSeconds(3.0);
  EXPECT_TRUE(b.In(kHunting)) << "the calming routine finds a hunt and does nothing";
}

// Starts a hunt: found, and hunting after FindingDuration.
void Hunt(Brain& b) {
  b.Found();
  b.s.StepSeconds(1.1);
  ASSERT_TRUE(b.In(kHunting));
}

TEST(MonsterAi, LostAndSeenAgainWithinTheLossDelayChangesNothing) {
  Brain b;
  Hunt(b);
  b.s.Step();
  b.Lost();
  b.s.StepSeconds(1.0);
  b.Found();
  int framesOutOfTheHunt = 0;
  for (int i = 0; i < 150; ++i) {
    b.s.Step();
    framesOutOfTheHunt += b.Is(kHunting) ? 0 : 1;
  }
  EXPECT_EQ(framesOutOfTheHunt, 0);
}

TEST(MonsterAi, LostForGoodHuntsForTheDelayThenAttendsThenCalms) {
  Brain b;
  Hunt(b);
  b.Lost();
  b.s.StepSeconds(1.4);
  EXPECT_TRUE(b.In(kHunting));
  b.s.StepSeconds(0.2);
  EXPECT_TRUE(b.In(kAttention));
  EXPECT_EQ(b.ai->AttentionState().Target(), &b.target) << "follows the last target";
  b.s.StepSeconds(0.8);
  EXPECT_TRUE(b.In(kAttention));
  b.s.StepSeconds(0.3);
  EXPECT_TRUE(b.In(kWalking));
  EXPECT_FALSE(b.ai->IsAngry());
}

TEST(MonsterAi, SeenDuringTheCalmingAttentionHuntsAgainAtOnce) {
  Brain b;
  Hunt(b);
  b.Lost();
  b.s.StepSeconds(1.6);
  ASSERT_TRUE(b.In(kAttention));
  b.Found();
  EXPECT_TRUE(b.In(kHunting)) << "still angry: no new attention phase";
  b.s.StepSeconds(3.0);
  EXPECT_TRUE(b.In(kHunting));
}

TEST(MonsterAi, ANewTargetDuringAHuntIsChasedWithoutAttention) {
  Brain b;
  Hunt(b);
  Player& other = b.AddPlayer({5, 0, 5});
  b.Found(other);
  EXPECT_TRUE(b.In(kHunting));
  EXPECT_EQ(b.ai->HuntingState().Target(), &other);
}

TEST(MonsterAi, ACatchCancelsPendingTransitionsAndCalmsAtOnce) {
  Brain b;
  b.Found();
  b.s.StepSeconds(0.5);
  b.Died();
  EXPECT_TRUE(b.In(kWalking));
  b.s.StepSeconds(2.0);
  EXPECT_TRUE(b.In(kWalking)) << "the pending hunt was cancelled";

  Hunt(b);
  b.Lost();
  b.s.StepSeconds(0.5);
  b.Died();  // the same handler serves a warp
  b.s.StepSeconds(3.0);
  EXPECT_TRUE(b.In(kWalking));
  EXPECT_FALSE(b.ai->IsAngry());
}

TEST(MonsterAi, ACatchFollowedBySeeingAnotherTurnsAttentiveAtOnce) {
  MonsterRig rig;
  Player& near = rig.AddPlayer({0, 0, 8});
  Player& far = rig.AddPlayer({1, 0, 10});
  rig.ai->Begin();
  rig.s.Step(2);  // the vision starts in the first, looks in the second
  ASSERT_TRUE(rig.In(kAttention));
  near.GetTransform().SetPosition({0, 0, 4});
  rig.s.Step();
  EXPECT_TRUE(near.IsDead());
  EXPECT_TRUE(rig.In(kAttention));
  EXPECT_EQ(rig.ai->AttentionState().Target(), &far);
  rig.s.StepSeconds(1.1);
  EXPECT_TRUE(rig.In(kHunting)) << "the new escalation, not the cancelled one";
}

TEST(MonsterAi, AnEdgeWhileWalkingSendsItToTheCentre) {
  Brain b;
  b.Edge();
  EXPECT_TRUE(b.In(kToCenter));
  EXPECT_TRUE(SameRgb(b.ConeColor(), b.toCenter->Color()));
  EXPECT_TRUE(b.ai->IsEdgeReached());
}

TEST(MonsterAi, AnEdgeDuringAHuntWaitsForTheCalming) {
  Brain b;
  Hunt(b);
  b.Edge();
  EXPECT_TRUE(b.In(kHunting));
  b.Died();
  EXPECT_TRUE(b.In(kToCenter));
}

TEST(MonsterAi, ArrivingAtTheCentreClearsTheFlagAndWanders) {
  // Within 1 m of its centre the monster arrives on the first check.
  Brain b;
  b.Edge();
  b.s.Step(2);
  EXPECT_TRUE(b.In(kWalking));
  EXPECT_FALSE(b.ai->IsEdgeReached());
}

TEST(MonsterAi, AnEdgeBeforeBeginOnlySetsTheFlag) {
  MonsterRig rig;
  rig.vision->EdgeReached.Raise();
  EXPECT_TRUE(rig.ai->IsEdgeReached());
  EXPECT_EQ(rig.ai->CurrentState(), nullptr);
}

TEST(MonsterAi, DiedWhileWalkingRestartsWalkingWithANewPoint) {
  Brain b;
  int moving = 0;
  int staying = 0;
  b.movement->Moving.SubscribeFn([&] { ++moving; });
  b.movement->Staying.SubscribeFn([&] { ++staying; });
  b.Died();
  EXPECT_TRUE(b.In(kWalking));
  EXPECT_EQ(staying, 1);
  EXPECT_EQ(moving, 1);
}

TEST(MonsterAi, StopFinishesTheStateCancelsAndBlindsTheVision) {
  Brain b;
  b.Found();
  int staying = 0;
  b.movement->Staying.SubscribeFn([&] { ++staying; });
  b.ai->Stop();
  EXPECT_EQ(staying, 1);
  EXPECT_TRUE(b.In(kAttention)) << "stays recorded as current";
  EXPECT_FALSE(b.vision->GetGameObject().ActiveSelf());
  b.s.StepSeconds(2.0);
  EXPECT_TRUE(b.In(kAttention)) << "no hunt after the stop";
  EXPECT_FALSE(b.ai->IsActing());
}

}  // namespace
}  // namespace MonstersTest
