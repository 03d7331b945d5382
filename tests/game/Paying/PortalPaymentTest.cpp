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
  int StartCost;
  int Parts;
  std::vector<int> IndexByCost;  // from the start cost down to 0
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
    for (int cost = c.StartCost; cost >= 0; --cost) {
      SCOPED_TRACE("start " + std::to_string(c.StartCost) + ", cost " + std::to_string(cost));
      EXPECT_EQ(PortalBuilder::TargetIndex(cost, c.StartCost, size_t(c.Parts)),
                c.IndexByCost[size_t(c.StartCost - cost)]);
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
  PayingScene S;
  PayingTest::Racer* Racer = nullptr;

  void SetUp() override {
    S.Build(16);
    Racer = &S.SpawnRacer({-20, 0, 0});
  }
  void PayAt(const PayingTest::PortalSet& portal, int crystals) {
    Racer->Collector()->SetPortal(portal.Portal);
    S.Give(*Racer, crystals);
    Racer->GetTransform().SetPosition(portal.PayPoint->GetTransform().Position());
    S.Step(2);
  }
  static int ShownParts(const PayingTest::PortalSet& portal) {
    int shown = 0;
    for (auto* part : portal.Parts) shown += part->IsShown() ? 1 : 0;
    return shown;
  }
};

TEST_F(Payment, FramePartsAppearAsArrivalsBringTheCostDown) {
  PayingTest::PortalSet portal = S.SpawnPortal({0, 0, 20}, Team::PlayerTeam, 4, 4);
  S.Step();
  // One crystal at a time, so the arrivals find the cost at 3, 2, 1 and 0.
  std::vector<int> shownAtArrival;
  portal.Data->CostChanged.SubscribeFn([&] { shownAtArrival.push_back(portal.Builder->Index()); });
  for (int i = 0; i < 4; ++i) {
    portal.Activator->TakePrePayment();
    portal.Activator->TakePayment();
    S.StepSeconds(0.5);
  }
  // The builder subscribed first, so each arrival has shown its part when we hear of it.
  EXPECT_EQ(shownAtArrival, (std::vector<int>{0, 1, 2, 3}));
  for (auto* part : portal.Parts) EXPECT_NEAR(part->GetTransform().LocalScale().x, 1.0f, 1e-5f);
}

TEST_F(Payment, ARealPaymentFindsTheCostAtZeroFromItsFirstArrival) {
  PayingTest::PortalSet portal = S.SpawnPortal({0, 0, 20}, Team::PlayerTeam, 4, 4);
  S.Step();
  std::vector<int> costAtArrival;
  int activated = 0;
  portal.Data->CostChanged.SubscribeFn([&] { costAtArrival.push_back(portal.Data->Cost()); });
  portal.Portal->Activated.SubscribeFn([&] { ++activated; });
  PayAt(portal, 4);
  S.StepSeconds(2.0);
  // All four leave within half a second, each lands a second after leaving: the portal opens
  // with three still in the air, and every part is shown by the end.
  EXPECT_EQ(costAtArrival, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(activated, 1);
  EXPECT_EQ(portal.Builder->Index(), 3);
}

TEST_F(Payment, AForcedOpeningShowsTheRemainingPartsOneByOne) {
  PayingTest::PortalSet portal = S.SpawnPortal({0, 0, 20}, Team::PlayerTeam, 10, 5);
  S.Step();
  PayAt(portal, 3);
  S.StepSeconds(1.6);
  ASSERT_EQ(portal.Portal->CurrentCost(), 7);
  ASSERT_EQ(portal.Builder->Index(), 0);

  portal.Portal->ForceActivate();
  std::vector<int> shown;
  for (int i = 0; i < 4; ++i) {
    shown.push_back(ShownParts(portal));
    S.StepSeconds(0.2);
  }
  shown.push_back(ShownParts(portal));
  EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 5, 5}));
  EXPECT_EQ(portal.Builder->Index(), 4);
}

TEST_F(Payment, APortalFreeFromTheStartBuildsNothing) {
  PayingTest::PortalSet portal = S.SpawnPortal({0, 0, 20}, Team::PlayerTeam, 0, 5);
  S.Step();
  EXPECT_EQ(portal.Builder->StartCost(), 0);
  portal.Portal->ForceActivate();
  S.StepSeconds(1.0);
  EXPECT_EQ(portal.Builder->Index(), -1);
  EXPECT_EQ(ShownParts(portal), 0);
}

TEST_F(Payment, TheCostLabelFollowsArrivalsAndHidesAtZero) {
  PayingTest::PortalSet portal = S.SpawnPortal({0, 0, 20}, Team::PlayerTeam, 3);
  S.Scene.BeginConstruction();
  Engine::GameObject& label = S.Scene.CreateObject("CostLabel", &portal.Portal->GetTransform());
  auto& text = label.AddComponent<Engine::Text>();
  auto& displayer = label.AddComponent<Mazes::Portals::PortalCostDisplayer>();
  displayer.SetDisplay(&text);
  displayer.SetData(portal.Data);
  S.Scene.EndConstruction();
  S.Step();
  EXPECT_EQ(text.GetText(), "3");

  PayAt(portal, 3);
  S.StepSeconds(0.6);  // all three have left; none has landed
  EXPECT_EQ(portal.Portal->CurrentCost(), 0);
  EXPECT_EQ(text.GetText(), "3");
  std::vector<std::string> seen;
  portal.Data->CostChanged.SubscribeFn(
      [&] { seen.push_back(text.Enabled() ? text.GetText() : "hidden"); });
  S.StepSeconds(1.0);
  // The portal opened at the first arrival that found the cost at 0, with two crystals still on
  // their way; the label hid with it.
  ASSERT_FALSE(seen.empty());
  EXPECT_FALSE(text.Enabled());
  EXPECT_TRUE(portal.Portal->GetComponent<Engine::BoxCollider>()->Enabled());
}

TEST_F(Payment, ThePayZoneSwitchesOffOnceTheCostIsPaid) {
  PayingTest::PortalSet portal = S.SpawnPortal({0, 0, 20}, Team::PlayerTeam, 2);
  S.Step();
  PayAt(portal, 5);
  S.StepSeconds(2.0);
  EXPECT_EQ(Racer->Collector()->Count(), 3);
  EXPECT_FALSE(portal.PayPoint->GetComponent<Engine::BoxCollider>()->Enabled());
  auto* marker = portal.PayPoint->GetTransform()
                     .Find("PayMarker")
                     ->GetGameObject()
                     .GetComponent<Engine::ParticleSystem>();
  EXPECT_FALSE(marker->IsPlaying());
  // Stepping off and on again starts nothing.
  Racer->GetTransform().SetPosition({-20, 0, 0});
  S.Step(2);
  Racer->GetTransform().SetPosition(portal.PayPoint->GetTransform().Position());
  S.StepSeconds(1.0);
  EXPECT_EQ(Racer->Collector()->Count(), 3);
}

}  // namespace
