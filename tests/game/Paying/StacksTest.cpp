/*
 * Checks how a racer's back stores crystals and pays them out. Given crystals fly to numbered
 * slots that alternate between a right and a left column; paying takes them from the top, sends
 * them off at even intervals and reports each departure and landing to the buyable. The tests call
 * the stacks controller directly and use a recording buyable, so no portal or pay zone takes part.
 * Tests that need crystals at rest wait 1.1 seconds after giving them. Pool idle counts show
 * whether crystals were handed back.
 */
#include <gtest/gtest.h>

#include "engine/Core/Transform.h"
#include "game/Mazes/Crystals/MazeCrystal.h"
#include "game/Participants/StackPointController.h"
#include "game/Participants/StackableCrystal.h"
#include "tests/game/Paying/PayingFixture.h"

namespace {

using PayingTest::PayingScene;
using PayingTest::RecordingBuyable;

struct Stacks : ::testing::Test {
  PayingScene S;
  PayingTest::Racer* Racer = nullptr;
  Participants::CrystalStacksController* stacks = nullptr;
  Engine::Transform* Target = nullptr;

  // The scene and its pools are built before the racer, and one frame runs before the test body
  // starts. The target is a bare transform for crystals to fly to.
  void SetUp() override {
    S.Build();
    Racer = &S.SpawnRacer({0, 0, 0});
    stacks = Racer->GetComponent<Participants::CrystalStacksController>();
    Target = &S.Scene.CreateObject("Target").GetTransform();
    Target->SetPosition({0, 2, 20});
    S.Step();
  }
  Engine::Transform& Column(const char* name) { return *Racer->GetTransform().Find(name); }
};

// Crystal i goes right when i is even and left when odd, at depth i / 2. Crystal 3 therefore sits
// in left slot 1 at z 0.3, and crystal 4 in right slot 2 at z 0.6.
TEST_F(Stacks, PickUpsFillRightAndLeftSlotsInTurn) {
  S.Give(*Racer, 5);
  S.StepSeconds(1.1);
  ASSERT_EQ(stacks->CrystalCount(), 5u);
  Engine::Transform& right = Column("RightStack");
  Engine::Transform& left = Column("LeftStack");
  ASSERT_EQ(right.ChildCount(), 3u);
  ASSERT_EQ(left.ChildCount(), 2u);
  // Each slot holds exactly one crystal that has come to rest on it.
  const Engine::Transform* slots[] = {&right.GetChild(0), &left.GetChild(0), &right.GetChild(1),
                                      &left.GetChild(1), &right.GetChild(2)};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(&stacks->SlotFor(i), slots[i]);
    ASSERT_EQ(slots[i]->ChildCount(), 1u);
    EXPECT_NEAR(slots[i]->LocalPosition().z, 0.3f * float(i / 2), 1e-5f);
    // Being a child of the slot is not enough, as a crystal may still be on its way; the world
    // positions must meet too.
    EXPECT_NEAR(glm::distance(slots[i]->GetChild(0).Position(), slots[i]->Position()), 0.0f, 1e-4f);
  }
}

TEST_F(Stacks, PayingFourOverHalfASecondFollowsItsTimeline) {
  S.Give(*Racer, 4);
  S.StepSeconds(1.1);
  RecordingBuyable buyable(S.Scene, *Target);
  std::vector<double> spawned, paid;
  stacks->Spawned.SubscribeFn([&] { spawned.push_back(S.Now()); });
  stacks->Paid.SubscribeFn([&] { paid.push_back(S.Now()); });

  const double t0 = S.Now();
  stacks->Pay(buyable, 4, 0.5f);
  S.StepSeconds(2.0);

  // The duration is split by the count: 0.5 / 4 = 0.125 s between departures, the first at once.
  // Each crystal then flies for one second.
  const std::vector<double> departures{t0, t0 + 0.125, t0 + 0.25, t0 + 0.375};
  const std::vector<double> arrivals{t0 + 1.0, t0 + 1.125, t0 + 1.25, t0 + 1.375};
  ASSERT_EQ(spawned.size(), 4u);
  ASSERT_EQ(buyable.PrePayments.size(), 4u);
  ASSERT_EQ(buyable.Payments.size(), 4u);
  ASSERT_EQ(paid.size(), 1u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(spawned[i], departures[i], 1e-9) << i;
    EXPECT_NEAR(buyable.PrePayments[i], departures[i], 1e-9) << i;
    EXPECT_NEAR(buyable.Payments[i], arrivals[i], 1e-9) << i;
  }
  // Paid marks the end of the sending, one interval after the last departure, and comes before the
  // first landing at t0 + 1.0.
  EXPECT_NEAR(paid[0], t0 + 0.5, 1e-9);
  EXPECT_EQ(stacks->CrystalCount(), 0u);
  // The count includes the four that flew, so a crystal must return to its pool after landing.
  EXPECT_EQ(S.Pools->FindPool(typeid(Participants::StackableCrystal))->IdleCount(), 8u);
}

TEST_F(Stacks, PayingZeroReportsPaidAtOnceAndCallsNothing) {
  S.Give(*Racer, 2);
  RecordingBuyable buyable(S.Scene, *Target);
  int paid = 0;
  stacks->Paid.SubscribeFn([&] { ++paid; });
  stacks->Pay(buyable, 0, 0.5f);
  // Checked before any frame runs, so Pay must raise Paid inside the call when there is nothing to
  // send.
  EXPECT_EQ(paid, 1);
  S.StepSeconds(1.5);
  EXPECT_TRUE(buyable.PrePayments.empty());
  EXPECT_TRUE(buyable.Payments.empty());
  EXPECT_EQ(stacks->CrystalCount(), 2u);
}

TEST_F(Stacks, StoppingHalfWayPaysOnlyWhatWasSent) {
  S.Give(*Racer, 4);
  S.StepSeconds(1.1);
  RecordingBuyable buyable(S.Scene, *Target);
  int paid = 0;
  stacks->Paid.SubscribeFn([&] { ++paid; });
  stacks->Pay(buyable, 4, 0.5f);
  S.Step(10);  // past the second departure at 0.125 s, before the third at 0.25 s
  // Stopping cancels the departures still to come, but the two crystals in the air land and pay.
  // Paid is not raised for a payment cut short.
  stacks->StopPaying();
  S.StepSeconds(2.0);
  EXPECT_EQ(buyable.PrePayments.size(), 2u);
  EXPECT_EQ(buyable.Payments.size(), 2u);
  EXPECT_EQ(stacks->CrystalCount(), 2u);
  EXPECT_EQ(paid, 0);
}

// With three crystals, the last went to right slot 1 (index 2), and the last in is the first out.
// No frame runs after Pay, so the first crystal must leave its slot and lose its parent within the
// call.
TEST_F(Stacks, PayingOneOfThreeSendsTheTopCrystalFromRightSlotOne) {
  S.Give(*Racer, 3);
  S.StepSeconds(1.1);
  Engine::Transform& rightOne = Column("RightStack").GetChild(1);
  Engine::Transform* top = &rightOne.GetChild(0);
  RecordingBuyable buyable(S.Scene, *Target);
  stacks->Pay(buyable, 1, 0.5f);
  EXPECT_EQ(rightOne.ChildCount(), 0u);
  EXPECT_EQ(top->Parent(), nullptr);
  EXPECT_TRUE(top->GetGameObject().GetComponent<Participants::StackableCrystal>()->IsFlying());
  EXPECT_EQ(Column("RightStack").GetChild(0).ChildCount(), 1u);
  EXPECT_EQ(Column("LeftStack").GetChild(0).ChildCount(), 1u);
}

// Pooled crystals are used again, so one that once paid the first buyable must not report to it
// later. Of the three given, one is removed, one is sent to the second buyable and one is reset,
// which leaves exactly one new payment.
TEST_F(Stacks, ACrystalPaysOnlyForThePaymentItIsOnNow) {
  S.Give(*Racer, 2);
  S.StepSeconds(1.1);
  RecordingBuyable first(S.Scene, *Target);
  stacks->Pay(first, 2, 0.5f);
  S.StepSeconds(2.0);
  ASSERT_EQ(first.Payments.size(), 2u);

  // The same pooled crystals come back: one is removed, then the rest reset mid-flight.
  S.Give(*Racer, 3);
  RecordingBuyable second(S.Scene, *Target);
  stacks->RemoveCrystal();
  stacks->Pay(second, 1, 0.5f);
  stacks->StopPaying();
  stacks->ResetStacks();
  S.StepSeconds(2.0);
  EXPECT_EQ(first.Payments.size(), 2u);
  EXPECT_EQ(second.PrePayments.size(), 1u);
  EXPECT_EQ(second.Payments.size(), 1u);
  EXPECT_EQ(stacks->CrystalCount(), 0u);
}

TEST_F(Stacks, ResetWhileFlyingToTheSlotParksEveryCrystalAtOnce) {
  S.Give(*Racer, 3);
  // Crystals count as carried from the moment they are given, even while still flying to their
  // slots.
  ASSERT_EQ(stacks->CrystalCount(), 3u);
  stacks->ResetStacks();
  EXPECT_EQ(stacks->CrystalCount(), 0u);
  auto* pool = S.Pools->FindPool(typeid(Participants::StackableCrystal));
  EXPECT_EQ(pool->IdleCount(), pool->Size());
  // Waits beyond the flight time to show that a cancelled flight does not put a crystal into the
  // slot afterwards.
  S.StepSeconds(1.5);
  EXPECT_EQ(Column("RightStack").GetChild(0).ChildCount(), 0u);
  stacks->RemoveCrystal();  // an empty back: nothing happens
  EXPECT_EQ(pool->IdleCount(), pool->Size());
}

}  // namespace

namespace {

TEST_F(Stacks, ASecondPaymentBeforeTheFirstEndsReplacesIt) {
  // Two payments over one back each asked for the whole count: the later one ran out of
  // crystals ("asked for more than the back holds") and the portal heard two ends.
  S.Give(*Racer, 4);
  S.StepSeconds(1.1);
  RecordingBuyable buyable(S.Scene, *Target);
  int paid = 0;
  stacks->Paid.SubscribeFn([&] { ++paid; });
  stacks->Pay(buyable, 4, 0.5f);
  S.StepSeconds(0.2);  // two crystals have left
  ASSERT_EQ(stacks->CrystalCount(), 2u);
  // The first payment has sent crystals at 0 and 0.125 s and would send more at 0.25 and 0.375 s.
  // Replacing it drops those, so the total is 2 + 2 departures, and Paid comes once, from the
  // second payment.
  stacks->Pay(buyable, 2, 0.5f);
  S.StepSeconds(2.0);
  EXPECT_EQ(buyable.PrePayments.size(), 4u);
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(stacks->CrystalCount(), 0u);
}

}  // namespace
