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
  PayingScene s;
  PayingTest::Racer* racer = nullptr;
  Participants::CrystalCollector* collector = nullptr;
  std::vector<int> counts;

  void SetUp() override {
    s.Build(16);
    racer = &s.SpawnRacer({0, 0, 0});
    collector = racer->Collector();
    collector->CountChanged.SubscribeFn([this](int32_t count) { counts.push_back(count); });
    s.Step();
  }
  void MoveTo(Engine::Vec3 at) {
    racer->GetTransform().SetPosition(at);
    s.Step(2);
  }
  PayingTest::ShareDropper& Dropper() { return *racer->GetComponent<PayingTest::ShareDropper>(); }
};

TEST_F(Collecting, TheCountRisesBeforeTheCrystalReportsItsTaking) {
  std::vector<std::string> order;
  auto& crystal = s.pools->Take<Mazes::Crystals::MazeCrystal>();
  crystal.Taken.SubscribeFn([&](Engine::Vec3, Mazes::Crystals::Crystal&) {
    order.push_back("Taken with count " + std::to_string(collector->Count()));
  });
  collector->CountChanged.SubscribeFn(
      [&](int32_t c) { order.push_back("CountChanged " + std::to_string(c)); });
  Engine::Transform& point = s.scene.CreateObject("Point").GetTransform();
  point.SetPosition({5, 0, 0});
  crystal.SetPoint(point);
  s.Step(2);
  EXPECT_EQ(collector->Count(), 0);
  MoveTo({5, 0, 0});
  EXPECT_EQ(order, (std::vector<std::string>{"CountChanged 1", "Taken with count 1"}));
  EXPECT_TRUE(crystal.IsIdle());
}

TEST_F(Collecting, OwnPayPointTakesNoMoreThanTheCostStillMissing) {
  PayingTest::PortalSet portal = s.SpawnPortal({0, 0, 20}, Team::PlayerTeam, 4);
  collector->SetPortal(portal.portal);
  s.Give(*racer, 10);
  s.Step();
  MoveTo(portal.payPoint->GetTransform().Position());
  s.StepSeconds(1.0);
  EXPECT_EQ(collector->Count(), 6);
  EXPECT_EQ(racer->GetComponent<Participants::CrystalStacksController>()->CrystalCount(), 6u);
  s.StepSeconds(1.0);
  EXPECT_EQ(portal.portal->CurrentCost(), 0);
  EXPECT_FALSE(portal.activator->GetComponent<Engine::BoxCollider>()->Enabled());
}

TEST_F(Collecting, EmptyHandedOnTheOwnPayPointFinishesAPaymentOfNothing) {
  PayingTest::PortalSet portal = s.SpawnPortal({0, 0, 20}, Team::PlayerTeam, 4);
  collector->SetPortal(portal.portal);
  int paid = 0;
  racer->GetComponent<Participants::CrystalStacksController>()->Paid.SubscribeFn([&] { ++paid; });
  MoveTo(portal.payPoint->GetTransform().Position());
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(portal.portal->CurrentCost(), 4);
}

TEST_F(Collecting, AnotherTeamsPayPointIsIgnoredAndLeavingAnyStopsPaying) {
  PayingTest::PortalSet own = s.SpawnPortal({0, 0, 20}, Team::PlayerTeam, 8);
  PayingTest::PortalSet other = s.SpawnPortal({10, 0, 20}, Team::Team2, 8);
  collector->SetPortal(own.portal);
  s.Give(*racer, 6);
  s.StepSeconds(1.1);
  MoveTo(other.payPoint->GetTransform().Position());
  s.StepSeconds(1.0);
  EXPECT_EQ(collector->Count(), 6);
  EXPECT_EQ(other.portal->CurrentCost(), 8);

  MoveTo(own.payPoint->GetTransform().Position());  // 6 over 0.5 s: one every 1/12 s
  s.Step(4);
  MoveTo({0, 0, 0});
  s.StepSeconds(2.0);
  const int sent = 6 - collector->Count();
  EXPECT_GT(sent, 0);
  EXPECT_LT(sent, 6);
  EXPECT_EQ(own.portal->CurrentCost(), 8 - sent);
}

TEST_F(Collecting, RemovingFromAnEmptyBackStillAnnouncesZero) {
  collector->RemoveCrystal();
  EXPECT_EQ(collector->Count(), 0);
  EXPECT_EQ(counts, std::vector<int>{0});
}

struct DropCase {
  int carried;
  float share;
  int dropped;
};

TEST_F(Collecting, DropsTheRoundedShareWithHalvesToEven) {
  const DropCase cases[] = {
      {5, 1.0f, 5},   {0, 1.0f, 0}, {2, 0.25f, 0}, {6, 0.25f, 2},
      {10, 0.25f, 2}, {5, 0.5f, 2}, {7, 0.5f, 4},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.carried) + " x " + std::to_string(c.share));
    collector->ResetCount();
    s.Give(*racer, c.carried);
    ASSERT_EQ(collector->Count(), c.carried);
    counts.clear();
    std::vector<size_t> drops;
    const auto token = racer->Dropper()->Dropped.SubscribeFn(
        [&](const std::vector<Mazes::Crystals::Crystal*>& list) { drops.push_back(list.size()); });
    Dropper().Ask(c.share);
    racer->Dropper()->Dropped.UnsubscribeFn(token);
    EXPECT_EQ(drops, std::vector<size_t>{size_t(c.dropped)});
    EXPECT_EQ(collector->Count(), c.carried - c.dropped);
    std::vector<int> expected;
    for (int k = 1; k <= c.dropped; ++k) expected.push_back(c.carried - k);
    EXPECT_EQ(counts, expected);
    s.StepSeconds(1.0);
  }
}

TEST_F(Collecting, AThrownCrystalCanOnlyBeTakenOnceItHasLanded) {
  s.Give(*racer, 3);
  // A collecting volume wider than any throw meets every drop crystal all the way.
  s.data.collectRadius = 12.0f;
  PayingTest::Racer& wide = s.SpawnRacer({0, 0, 0});
  wide.Collector()->GetComponent<Engine::SphereCollider>()->SetCenter(Engine::Vec3{0.0f});
  s.Step();
  std::vector<Mazes::Crystals::Crystal*> thrown;
  racer->Dropper()->Dropped.SubscribeFn(
      [&](const std::vector<Mazes::Crystals::Crystal*>& list) { thrown = list; });
  Dropper().Ask(1.0f);
  ASSERT_EQ(thrown.size(), 3u);
  s.StepSeconds(0.48);
  for (auto* crystal : thrown)
    EXPECT_TRUE(static_cast<Mazes::Crystals::DropCrystal*>(crystal)->IsFlying());
  EXPECT_EQ(wide.Collector()->Count(), 0);
  s.StepSeconds(0.1);
  EXPECT_EQ(wide.Collector()->Count(), 3);
  EXPECT_EQ(racer->Collector()->Count(), 0);
}

}  // namespace
