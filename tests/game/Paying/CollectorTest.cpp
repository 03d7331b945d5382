#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Core/Transform.h"
#include "engine/Physics/SphereCollider.h"
#include "game/Mazes/Crystals/DropCrystal.h"
#include "game/Mazes/Crystals/MazeCrystal.h"
#include "tests/game/Paying/PayingFixture.h"

namespace {

using General::Team;
using PayingTest::PayingScene;

struct Collecting : ::testing::Test {
  PayingScene S;
  PayingTest::Racer* Racer = nullptr;
  Participants::CrystalCollector* Collector = nullptr;
  std::vector<int> Counts;

  void SetUp() override {
    S.Build(16);
    Racer = &S.SpawnRacer({0, 0, 0});
    Collector = Racer->Collector();
    Collector->CountChanged.SubscribeFn([this](int32_t count) { Counts.push_back(count); });
    S.Step();
  }
  void MoveTo(Engine::Vec3 at) {
    Racer->GetTransform().SetPosition(at);
    S.Step(2);
  }
  PayingTest::ShareDropper& Dropper() { return *Racer->GetComponent<PayingTest::ShareDropper>(); }
};

TEST_F(Collecting, TheCountRisesBeforeTheCrystalReportsItsTaking) {
  std::vector<std::string> order;
  auto& crystal = S.Pools->Take<Mazes::Crystals::MazeCrystal>();
  crystal.Taken.SubscribeFn([&](Engine::Vec3, Mazes::Crystals::Crystal&) {
    order.push_back("Taken with count " + std::to_string(Collector->Count()));
  });
  Collector->CountChanged.SubscribeFn(
      [&](int32_t c) { order.push_back("CountChanged " + std::to_string(c)); });
  Engine::Transform& point = S.Scene.CreateObject("Point").GetTransform();
  point.SetPosition({5, 0, 0});
  crystal.SetPoint(point);
  S.Step(2);
  EXPECT_EQ(Collector->Count(), 0);
  MoveTo({5, 0, 0});
  EXPECT_EQ(order, (std::vector<std::string>{"CountChanged 1", "Taken with count 1"}));
  EXPECT_TRUE(crystal.IsIdle());
}

TEST_F(Collecting, OwnPayPointTakesNoMoreThanTheCostStillMissing) {
  PayingTest::PortalSet portal = S.SpawnPortal({0, 0, 20}, Team::PlayerTeam, 4);
  Collector->SetPortal(portal.Portal);
  S.Give(*Racer, 10);
  S.Step();
  MoveTo(portal.PayPoint->GetTransform().Position());
  S.StepSeconds(1.0);
  EXPECT_EQ(Collector->Count(), 6);
  EXPECT_EQ(Racer->GetComponent<Participants::CrystalStacksController>()->CrystalCount(), 6u);
  S.StepSeconds(1.0);
  EXPECT_EQ(portal.Portal->CurrentCost(), 0);
  EXPECT_FALSE(portal.Activator->GetComponent<Engine::BoxCollider>()->Enabled());
}

TEST_F(Collecting, EmptyHandedOnTheOwnPayPointFinishesAPaymentOfNothing) {
  PayingTest::PortalSet portal = S.SpawnPortal({0, 0, 20}, Team::PlayerTeam, 4);
  Collector->SetPortal(portal.Portal);
  int paid = 0;
  Racer->GetComponent<Participants::CrystalStacksController>()->Paid.SubscribeFn([&] { ++paid; });
  MoveTo(portal.PayPoint->GetTransform().Position());
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(portal.Portal->CurrentCost(), 4);
}

TEST_F(Collecting, AnotherTeamsPayPointIsIgnoredAndLeavingAnyStopsPaying) {
  PayingTest::PortalSet own = S.SpawnPortal({0, 0, 20}, Team::PlayerTeam, 8);
  PayingTest::PortalSet other = S.SpawnPortal({10, 0, 20}, Team::Team2, 8);
  Collector->SetPortal(own.Portal);
  S.Give(*Racer, 6);
  S.StepSeconds(1.1);
  MoveTo(other.PayPoint->GetTransform().Position());
  S.StepSeconds(1.0);
  EXPECT_EQ(Collector->Count(), 6);
  EXPECT_EQ(other.Portal->CurrentCost(), 8);

  MoveTo(own.PayPoint->GetTransform().Position());  // 6 over 0.5 s: one every 1/12 s
  S.Step(4);
  MoveTo({0, 0, 0});
  S.StepSeconds(2.0);
  const int sent = 6 - Collector->Count();
  EXPECT_GT(sent, 0);
  EXPECT_LT(sent, 6);
  EXPECT_EQ(own.Portal->CurrentCost(), 8 - sent);
}

TEST_F(Collecting, RemovingFromAnEmptyBackStillAnnouncesZero) {
  Collector->RemoveCrystal();
  EXPECT_EQ(Collector->Count(), 0);
  EXPECT_EQ(Counts, std::vector<int>{0});
}

struct DropCase {
  int Carried;
  float Share;
  int Dropped;
};

TEST_F(Collecting, DropsTheRoundedShareWithHalvesToEven) {
  const DropCase cases[] = {
      {5, 1.0f, 5},   {0, 1.0f, 0}, {2, 0.25f, 0}, {6, 0.25f, 2},
      {10, 0.25f, 2}, {5, 0.5f, 2}, {7, 0.5f, 4},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Carried) + " x " + std::to_string(c.Share));
    Collector->ResetCount();
    S.Give(*Racer, c.Carried);
    ASSERT_EQ(Collector->Count(), c.Carried);
    Counts.clear();
    std::vector<size_t> drops;
    const auto token = Racer->Dropper()->Dropped.SubscribeFn(
        [&](const std::vector<Mazes::Crystals::Crystal*>& list) { drops.push_back(list.size()); });
    Dropper().Ask(c.Share);
    Racer->Dropper()->Dropped.UnsubscribeFn(token);
    EXPECT_EQ(drops, std::vector<size_t>{size_t(c.Dropped)});
    EXPECT_EQ(Collector->Count(), c.Carried - c.Dropped);
    std::vector<int> expected;
    for (int k = 1; k <= c.Dropped; ++k) expected.push_back(c.Carried - k);
    EXPECT_EQ(Counts, expected);
    S.StepSeconds(1.0);
  }
}

TEST_F(Collecting, AThrownCrystalCanOnlyBeTakenOnceItHasLanded) {
  S.Give(*Racer, 3);
  // A collecting volume wider than any throw meets every drop crystal all the way.
  S.Data.CollectRadius = 12.0f;
  PayingTest::Racer& wide = S.SpawnRacer({0, 0, 0});
  wide.Collector()->GetComponent<Engine::SphereCollider>()->SetCenter(Engine::Vec3{0.0f});
  S.Step();
  std::vector<Mazes::Crystals::Crystal*> thrown;
  Racer->Dropper()->Dropped.SubscribeFn(
      [&](const std::vector<Mazes::Crystals::Crystal*>& list) { thrown = list; });
  Dropper().Ask(1.0f);
  ASSERT_EQ(thrown.size(), 3u);
  S.StepSeconds(0.48);
  for (auto* crystal : thrown)
    EXPECT_TRUE(static_cast<Mazes::Crystals::DropCrystal*>(crystal)->IsFlying());
  EXPECT_EQ(wide.Collector()->Count(), 0);
  S.StepSeconds(0.1);
  EXPECT_EQ(wide.Collector()->Count(), 3);
  EXPECT_EQ(Racer->Collector()->Count(), 0);
}

}  // namespace
