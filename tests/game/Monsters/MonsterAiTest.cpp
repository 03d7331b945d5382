/*
 * Drives the monster's brain mostly by raising its vision's events by hand, then steps the scene
 * and checks which state object is current. A sighting leads to attention and then a hunt, a loss
 * leads back down through attention, and a death or warp calms the brain at once. Those changes
 * run on timers, so the tests sample just before and just after the moment a timer is due. One
 * test lets the real vision raise the events instead, to cover a catch and a new sighting in the
 * same frame.
 */
#include <string>
#include <vector>

#include "tests/game/Monsters/MonsterFixture.h"

namespace MonstersTest {
namespace {

// The brain driven through its vision's events, with the timeline read at chosen moments.
// FindingDuration 1 s, LossDelay 1.5 s.
struct Brain : MonsterRig {
  // Initialised after the rig is built but before the constructor body, so the target is already
  // watched when the brain begins.
  Player& Target = AddPlayer({0, 0, 30});
  Brain() { Ai->Begin(); }
  void Found(Participants::Participant& p) { Vision->TargetFound.Raise(p); }
  void Found() { Found(Target); }
  void Lost() { Vision->TargetLost.Raise(); }
  void Died() { Vision->TargetDied.Raise(); }
  void Edge() { Vision->EdgeReached.Raise(); }
};

// Alpha is left out because the cone's fade owns it, while the states set only the tint.
bool SameRgb(Engine::Rgba a, Engine::Rgba b) {
  return a.R == b.R && a.G == b.G && a.B == b.B;
}

TEST(MonsterAi, BeginsWalkingWithSightOnAndTheWalkingTint) {
  MonsterRig rig;
  EXPECT_TRUE(rig.Ai->StateName().empty());
  EXPECT_EQ(rig.Ai->CurrentState(), nullptr);
  rig.Ai->Begin();
  EXPECT_TRUE(rig.In(kWalking));
  EXPECT_EQ(rig.Ai->StateName(), rig.Ai->WalkingState().Name()) << "what the overlay shows";
  EXPECT_TRUE(rig.Vision->Enabled());
  EXPECT_TRUE(SameRgb(rig.ConeColor(), rig.Walking->Color()));
  // The cone's material is created with alpha 0.5 and the walking tint has alpha 1, so a 0 here
  // can come from neither: it is the fade's own value.
  EXPECT_FLOAT_EQ(rig.ConeColor().A, 0.0f) << "the tint keeps the alpha the fade is at";
}

TEST(MonsterAi, CenterIsTheSpawnPoint) {
  MonsterRig rig({}, {3.0f, 0.0f, -4.0f});
  // The rig has already run a frame, so the centre is fixed by now and moving the body must not
  // drag it along.
  rig.Root->GetTransform().SetPosition({9, 0, 9});
  EXPECT_EQ(rig.Ai->Center(), Vec3(3.0f, 0.0f, -4.0f));
}

TEST(MonsterAi, ASightingForOneStepStillEscalatesToAHunt) {
  Brain b;
  b.Found();
  EXPECT_TRUE(b.In(kAttention));
  EXPECT_TRUE(SameRgb(b.ConeColor(), b.Attention->Color()));
  b.S.Step();
  b.Lost();
  // 0.02 + 0.9 = 0.92 s after the sighting is still short of the 1 s FindingDuration; the next 0.2
  // s reaches 1.12 s and passes it.
  b.S.StepSeconds(0.9);
  EXPECT_TRUE(b.In(kAttention));
  b.S.StepSeconds(0.2);
  EXPECT_TRUE(b.In(kHunting));
  EXPECT_TRUE(b.Ai->IsAngry());
  EXPECT_EQ(b.Ai->HuntingState().Target(), &b.Target);
  b.S.StepSeconds(3.0);
  EXPECT_TRUE(b.In(kHunting)) << "the calming routine finds a hunt and does nothing";
}

// Starts a hunt: found, and hunting after FindingDuration.
void Hunt(Brain& b) {
  b.Found();
  b.S.StepSeconds(1.1);
  // A failed ASSERT returns from this helper only, so the calling test carries on after it.
  ASSERT_TRUE(b.In(kHunting));
}

TEST(MonsterAi, LostAndSeenAgainWithinTheLossDelayChangesNothing) {
  Brain b;
  Hunt(b);
  b.S.Step();
  b.Lost();
  b.S.StepSeconds(1.0);
  b.Found();
  int framesOutOfTheHunt = 0;
  // 150 frames are 3 s, well past the moment 1.5 s after the loss when the hunt would have ended.
  // Counting per frame also catches a hunt that is left and entered again.
  for (int i = 0; i < 150; ++i) {
    b.S.Step();
    framesOutOfTheHunt += b.Is(kHunting) ? 0 : 1;
  }
  EXPECT_EQ(framesOutOfTheHunt, 0);
}

TEST(MonsterAi, LostForGoodHuntsForTheDelayThenAttendsThenCalms) {
  Brain b;
  Hunt(b);
  b.Lost();
  // Measured from the loss, the hunt ends at 1.5 s and the calming at 1.5 + 1.0 = 2.5 s. The
  // samples at 1.4, 1.6, 2.4 and 2.7 s sit on either side of those two moments.
  b.S.StepSeconds(1.4);
  EXPECT_TRUE(b.In(kHunting));
  b.S.StepSeconds(0.2);
  EXPECT_TRUE(b.In(kAttention));
  EXPECT_EQ(b.Ai->AttentionState().Target(), &b.Target) << "follows the last target";
  b.S.StepSeconds(0.8);
  EXPECT_TRUE(b.In(kAttention));
  b.S.StepSeconds(0.3);
  EXPECT_TRUE(b.In(kWalking));
  EXPECT_FALSE(b.Ai->IsAngry());
}

TEST(MonsterAi, SeenDuringTheCalmingAttentionHuntsAgainAtOnce) {
  Brain b;
  Hunt(b);
  b.Lost();
  b.S.StepSeconds(1.6);
  ASSERT_TRUE(b.In(kAttention));
  b.Found();
  EXPECT_TRUE(b.In(kHunting)) << "still angry: no new attention phase";
  // The calming due about 0.9 s from here must not pull the monster out of the renewed hunt.
  b.S.StepSeconds(3.0);
  EXPECT_TRUE(b.In(kHunting));
}

TEST(MonsterAi, ANewTargetDuringAHuntIsChasedWithoutAttention) {
  Brain b;
  Hunt(b);
  Player& other = b.AddPlayer({5, 0, 5});
  b.Found(other);
  EXPECT_TRUE(b.In(kHunting));
  EXPECT_EQ(b.Ai->HuntingState().Target(), &other);
}

TEST(MonsterAi, ACatchCancelsPendingTransitionsAndCalmsAtOnce) {
  Brain b;
  b.Found();
  b.S.StepSeconds(0.5);
  b.Died();
  EXPECT_TRUE(b.In(kWalking));
  // 2.5 s after the sighting, the escalation due at 1 s would have shown itself.
  b.S.StepSeconds(2.0);
  EXPECT_TRUE(b.In(kWalking)) << "the pending hunt was cancelled";

  Hunt(b);
  b.Lost();
  b.S.StepSeconds(0.5);
  b.Died();  // the same handler serves a warp
  // Covers both the end of the loss delay and the calming that would follow it, so neither may
  // fire after the death.
  b.S.StepSeconds(3.0);
  EXPECT_TRUE(b.In(kWalking));
  EXPECT_FALSE(b.Ai->IsAngry());
}

TEST(MonsterAi, ACatchFollowedBySeeingAnotherTurnsAttentiveAtOnce) {
  MonsterRig rig;
  Player& near = rig.AddPlayer({0, 0, 8});
  Player& far = rig.AddPlayer({1, 0, 10});
  rig.Ai->Begin();
  rig.S.Step(2);  // the vision starts in the first, looks in the second
  ASSERT_TRUE(rig.In(kAttention));
  // This moves the near player inside the 5 m KillRange, while the far one, about 10 m away, stays
  // outside it. The rig has no agent, so the monster stands still and the distances hold.
  near.GetTransform().SetPosition({0, 0, 4});
  rig.S.Step();
  EXPECT_TRUE(near.IsDead());
  EXPECT_TRUE(rig.In(kAttention));
  EXPECT_EQ(rig.Ai->AttentionState().Target(), &far);
  rig.S.StepSeconds(1.1);
  EXPECT_TRUE(rig.In(kHunting)) << "the new escalation, not the cancelled one";
}

TEST(MonsterAi, AnEdgeWhileWalkingSendsItToTheCentre) {
  Brain b;
  b.Edge();
  EXPECT_TRUE(b.In(kToCenter));
  EXPECT_TRUE(SameRgb(b.ConeColor(), b.ToCenter->Color()));
  EXPECT_TRUE(b.Ai->IsEdgeReached());
}

TEST(MonsterAi, AnEdgeDuringAHuntWaitsForTheCalming) {
  Brain b;
  Hunt(b);
  b.Edge();
  EXPECT_TRUE(b.In(kHunting));
  // The edge flag raised during the hunt is kept, and calming reads it to choose the way back to
  // the centre over walking.
  b.Died();
  EXPECT_TRUE(b.In(kToCenter));
}

TEST(MonsterAi, ArrivingAtTheCentreClearsTheFlagAndWanders) {
  // Within 1 m of its centre the monster arrives on the first check.
  Brain b;
  b.Edge();
  b.S.Step(2);
  EXPECT_TRUE(b.In(kWalking));
  EXPECT_FALSE(b.Ai->IsEdgeReached());
}

TEST(MonsterAi, AnEdgeBeforeBeginOnlySetsTheFlag) {
  MonsterRig rig;
  // The brain already listens before it begins, but with no current state there is nothing to
  // switch from.
  rig.Vision->EdgeReached.Raise();
  EXPECT_TRUE(rig.Ai->IsEdgeReached());
  EXPECT_EQ(rig.Ai->CurrentState(), nullptr);
}

TEST(MonsterAi, DiedWhileWalkingRestartsWalkingWithANewPoint) {
  Brain b;
  int moving = 0;
  int staying = 0;
  // Subscribed after Begin, so the first walk is not counted: the one Staying is the exit from
  // walking and the one Moving is the new entry.
  b.Movement->Moving.SubscribeFn([&] { ++moving; });
  b.Movement->Staying.SubscribeFn([&] { ++staying; });
  b.Died();
  EXPECT_TRUE(b.In(kWalking));
  EXPECT_EQ(staying, 1);
  EXPECT_EQ(moving, 1);
}

TEST(MonsterAi, StopFinishesTheStateCancelsAndBlindsTheVision) {
  Brain b;
  b.Found();
  int staying = 0;
  b.Movement->Staying.SubscribeFn([&] { ++staying; });
  b.Ai->Stop();
  EXPECT_EQ(staying, 1);
  EXPECT_TRUE(b.In(kAttention)) << "stays recorded as current";
  EXPECT_FALSE(b.Vision->GetGameObject().ActiveSelf());
  // Twice the FindingDuration, so the escalation started by the sighting would have come due if
  // Stop had left it pending.
  b.S.StepSeconds(2.0);
  EXPECT_TRUE(b.In(kAttention)) << "no hunt after the stop";
  EXPECT_FALSE(b.Ai->IsActing());
}

}  // namespace
}  // namespace MonstersTest
