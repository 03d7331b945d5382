#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Core/Transform.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/UI/Text.h"
#include "game/Mazes/Portals/PortalCostDisplayer.h"
#include "tests/game/Paying/PayingFixture.h"

namespace {

using General::Team;
using Mazes::Portals::PortalBuilder;
using PayingTest::PayingScene;

struct TargetCase {
  int startCost;
  int parts;
  std::vector<int> indexByCost;  // from the start cost down to 0
};

TEST(PortalBuilderTarget, PartsDueAtEachCostInSinglePrecision) {
  const TargetCase cases[] = {
      {4, 4, {-1, 0, 1, 2, 3}},
      // 8 of 10 gives 0.99999994 x 5: the first part waits for cost 7.
      {10, 5, {-1, -1, -1, 0, 0, 1, 2, 2, 3, 3, 4}},
      {1, 3, {-1, 2}},
      {3, 1, {-1, -1, -1, 0}},
  };
  for (const TargetCase& c : cases) {
    for (int cost = c.startCost; cost >= 0; --cost) {
      SCOPED_TRACE("start " + std::to_string(c.startCost) + ", cost " + std::to_string(cost));
      EXPECT_EQ(PortalBuilder::TargetIndex(cost, c.startCost, size_t(c.parts)),
                c.indexByCost[size_t(c.startCost - cost)]);
    }
  }
}

TEST(PortalBuilderTarget, NothingToBuildTowardsShowsNoPart) {
  EXPECT_EQ(PortalBuilder::TargetIndex(0, 0, 5), -1);  // free before its first frame
  EXPECT_EQ(PortalBuilder::TargetIndex(3, 0, 5), -1);
  EXPECT_EQ(PortalBuilder::TargetIndex(0, -2, 5), -1);
  EXPECT_EQ(PortalBuilder::TargetIndex(0, 10, 0), -1);   // no parts
  EXPECT_EQ(PortalBuilder::TargetIndex(12, 10, 5), -1);  // dearer than at the start
}

struct Payment : ::testing::Test {
  PayingScene s;
  PayingTest::Racer* racer = nullptr;

  void SetUp() override {
    s.Build(16);
    racer = &s.SpawnRacer({-20, 0, 0});
  }
  void PayAt(const PayingTest::PortalSet& portal, int crystals) {
    racer->Collector()->SetPortal(portal.portal);
    s.Give(*racer, crystals);
    racer->GetTransform().SetPosition(portal.payPoint->GetTransform().Position());
    s.Step(2);
  }
  static int ShownParts(const PayingTest::PortalSet& portal) {
    int shown = 0;
    for (auto* part : portal.parts) shown += part->IsShown() ? 1 : 0;
    return shown;
  }
};

TEST_F(Payment, FramePartsAppearAsArrivalsBringTheCostDown) {
  PayingTest::PortalSet portal = s.SpawnPortal({0, 0, 20}, Team::PlayerTeam, 4, 4);
  s.Step();
  // One crystal at a time, so the arrivals find the cost at 3, 2, 1 and 0.
  std::vector<int> shownAtArrival;
  portal.data->CostChanged.SubscribeFn([&] { shownAtArrival.push_back(portal.builder->Index()); });
  for (int i = 0; i < 4; ++i) {
    portal.activator->TakePrePayment();
    portal.activator->TakePayment();
    s.StepSeconds(0.5);
  }
  // The builder subscribed first, so each arrival has shown its part when we hear of it.
  EXPECT_EQ(shownAtArrival, (std::vector<int>{0, 1, 2, 3}));
  for (auto* part : portal.parts) EXPECT_NEAR(part->GetTransform().LocalScale().x, 1.0f, 1e-5f);
}

TEST_F(Payment, ARealPaymentFindsTheCostAtZeroFromItsFirstArrival) {
  PayingTest::PortalSet portal = s.SpawnPortal({0, 0, 20}, Team::PlayerTeam, 4, 4);
  s.Step();
  std::vector<int> costAtArrival;
  int activated = 0;
  portal.data->CostChanged.SubscribeFn([&] { costAtArrival.push_back(portal.data->Cost()); });
  portal.portal->Activated.SubscribeFn([&] { ++activated; });
  PayAt(portal, 4);
  s.StepSeconds(2.0);
  // All four leave within half a second, each lands a second after leaving: the portal opens
  // with three still in the air, and every part is shown by the end.
  EXPECT_EQ(costAtArrival, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(activated, 1);
  EXPECT_EQ(portal.builder->Index(), 3);
}

TEST_F(Payment, AForcedOpeningShowsTheRemainingPartsOneByOne) {
  PayingTest::PortalSet portal = s.SpawnPortal({0, 0, 20}, Team::PlayerTeam, 10, 5);
  s.Step();
  PayAt(portal, 3);
  s.StepSeconds(1.6);
  ASSERT_EQ(portal.portal->CurrentCost(), 7);
  ASSERT_EQ(portal.builder->Index(), 0);

  portal.portal->ForceActivate();
  std::vector<int> shown;
  for (int i = 0; i < 4; ++i) {
    shown.push_back(ShownParts(portal));
    s.StepSeconds(0.2);
  }
  shown.push_back(ShownParts(portal));
  EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 5, 5}));
  EXPECT_EQ(portal.builder->Index(), 4);
}

TEST_F(Payment, APortalFreeFromTheStartBuildsNothing) {
  PayingTest::PortalSet portal = s.SpawnPortal({0, 0, 20}, Team::PlayerTeam, 0, 5);
  s.Step();
  EXPECT_EQ(portal.builder->StartCost(), 0);
  portal.portal->ForceActivate();
  s.StepSeconds(1.0);
  EXPECT_EQ(portal.builder->Index(), -1);
  EXPECT_EQ(ShownParts(portal), 0);
}

TEST_F(Payment, TheCostLabelFollowsArrivalsAndHidesAtZero) {
  PayingTest::PortalSet portal = s.SpawnPortal({0, 0, 20}, Team::PlayerTeam, 3);
  s.scene.BeginConstruction();
  Engine::GameObject& label = s.scene.CreateObject("CostLabel", &portal.portal->GetTransform());
  auto& text = label.AddComponent<Engine::Text>();
  auto& displayer = label.AddComponent<Mazes::Portals::PortalCostDisplayer>();
  displayer.SetDisplay(&text);
  displayer.SetData(portal.data);
  s.scene.EndConstruction();
  s.Step();
  EXPECT_EQ(text.GetText(), "3");

  PayAt(portal, 3);
  s.StepSeconds(0.6);  // all three have left; none has landed
  EXPECT_EQ(portal.portal->CurrentCost(), 0);
  EXPECT_EQ(text.GetText(), "3");
  std::vector<std::string> seen;
  portal.data->CostChanged.SubscribeFn(
      [&] { seen.push_back(text.Enabled() ? text.GetText() : "hidden"); });
  s.StepSeconds(1.0);
  // The portal opened at the first arrival that found the cost at 0, with two crystals still on
  // their way; the label hid with it.
  ASSERT_FALSE(seen.empty());
  EXPECT_FALSE(text.Enabled());
  EXPECT_TRUE(portal.portal->GetComponent<Engine::BoxCollider>()->Enabled());
}

TEST_F(Payment, ThePayZoneSwitchesOffOnceTheCostIsPaid) {
  PayingTest::PortalSet portal = s.SpawnPortal({0, 0, 20}, Team::PlayerTeam, 2);
  s.Step();
  PayAt(portal, 5);
  s.StepSeconds(2.0);
  EXPECT_EQ(racer->Collector()->Count(), 3);
  EXPECT_FALSE(portal.payPoint->GetComponent<Engine::BoxCollider>()->Enabled());
  auto* marker = portal.payPoint->GetTransform()
                     .Find("PayMarker")
                     ->GetGameObject()
                     .GetComponent<Engine::ParticleSystem>();
  EXPECT_FALSE(marker->IsPlaying());
  // Stepping off and on again starts nothing.
  racer->GetTransform().SetPosition({-20, 0, 0});
  s.Step(2);
  racer->GetTransform().SetPosition(portal.payPoint->GetTransform().Position());
  s.StepSeconds(1.0);
  EXPECT_EQ(racer->Collector()->Count(), 3);
}

}  // namespace
