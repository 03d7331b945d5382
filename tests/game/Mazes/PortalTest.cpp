#include <gtest/gtest.h>

#include "tests/game/SpineFixture.h"

namespace {

using GameTest::SpineScene;
using Mazes::Portals::Portal;
using Mazes::Portals::PortalData;

struct CostCounts {
  int pre = 0;
  int cost = 0;
  int activated = 0;
  int deactivated = 0;
};

// A portal of one team at the origin, started (its first frame has run).
struct PortalRig {
  SpineScene s;
  std::unique_ptr<Engine::Template> mazeTemplate =
      GameTest::MakeMazeTemplate({.portalTeams = {General::Team::PlayerTeam}});
  Mazes::Maze* maze = nullptr;
  Portal* portal = nullptr;
  PortalData* data = nullptr;
  Engine::Collider* zone = nullptr;
  CostCounts counts;

  explicit PortalRig(int cost) {
    maze = &s.Spawn<Mazes::Maze>(*mazeTemplate);
    portal = maze->Portals()[0];
    data = portal->GetComponent<PortalData>();
    zone = portal->GetComponent<Engine::BoxCollider>();
    portal->SetCost(cost);
    s.Step();
    data->PreCostChanged.SubscribeFn([this] { ++counts.pre; });
    data->CostChanged.SubscribeFn([this] { ++counts.cost; });
    portal->Activated.SubscribeFn([this] { ++counts.activated; });
    portal->Deactivated.SubscribeFn([this](Portal&) { ++counts.deactivated; });
  }
};

TEST(PortalData, ChangeCostTable) {
  struct Case {
    int start;
    int amount;
    int expected;
    int preEvents;
  };
  const Case cases[] = {
      {3, 1, 2, 1}, {3, 5, 0, 1}, {0, 1, 0, 0}, {1, 1, 0, 1}, {2, 2147483647, 0, 1},
  };
  for (const Case& c : cases) {
    PortalRig rig(c.start);
    rig.data->ChangeCost(c.amount);
    EXPECT_EQ(rig.data->Cost(), c.expected) << c.start << " - " << c.amount;
    EXPECT_EQ(rig.counts.pre, c.preEvents) << c.start << " - " << c.amount;
    EXPECT_EQ(rig.counts.cost, 0) << "a pre-payment never raises CostChanged";
  }
}

TEST(Portal, PaidCrystalsOpenAtFirstArrivalThatFindsZero) {
  PortalRig rig(3);
  for (int i = 0; i < 3; ++i) rig.data->ChangeCost(1);  // all three leave the payer
  EXPECT_EQ(rig.data->Cost(), 0);
  EXPECT_EQ(rig.counts.activated, 0) << "nothing has landed yet";
  rig.data->UpdateCost();  // the first one lands
  EXPECT_EQ(rig.counts.activated, 1);
  EXPECT_TRUE(rig.zone->Enabled());
  rig.data->UpdateCost();
  rig.data->UpdateCost();
  EXPECT_EQ(rig.counts.activated, 1) << "later arrivals do not open it again";
}

TEST(Portal, SetCostRaisesNothingAndAZeroCostPortalStaysClosed) {
  PortalRig rig(0);
  rig.portal->SetCost(0);
  rig.s.Step(3);
  EXPECT_EQ(rig.counts.cost, 0);
  EXPECT_EQ(rig.counts.activated, 0);
  EXPECT_FALSE(rig.zone->Enabled());
}

TEST(Portal, ForcedOpenBeforeItsFirstFrameOpensOnIt) {
  SpineScene s;
  auto mazeTemplate = GameTest::MakeMazeTemplate({.portalTeams = {General::Team::PlayerTeam}});
  Portal* portal = s.Spawn<Mazes::Maze>(*mazeTemplate).Portals()[0];
  int activated = 0;
  portal->Activated.SubscribeFn([&] { ++activated; });
  portal->SetCost(5);
  portal->ForceActivate();
  s.Step();
  EXPECT_EQ(activated, 1);
  EXPECT_TRUE(portal->IsOpen());
  EXPECT_EQ(portal->CurrentCost(), 0);
}

TEST(Portal, ForceActivateByState) {
  struct Case {
    const char* state;
    int expectedCostEvents;
    int expectedActivated;
  };
  const Case cases[] = {{"closed", 1, 1}, {"open", 1, 0}, {"shut", 0, 0}};
  for (const Case& c : cases) {
    PortalRig rig(7);
    if (std::string(c.state) != "closed") rig.portal->ForceActivate();
    if (std::string(c.state) == "shut") rig.portal->ForceDeactivate();
    rig.counts = {};
    rig.portal->ForceActivate();
    EXPECT_EQ(rig.counts.cost, c.expectedCostEvents) << c.state;
    EXPECT_EQ(rig.counts.activated, c.expectedActivated) << c.state;
    if (std::string(c.state) != "shut") {
      EXPECT_EQ(rig.portal->CurrentCost(), 0) << c.state;
    }
  }
}

TEST(Portal, DeactivatesOnceAndShutsItsZone) {
  PortalRig rig(1);
  rig.portal->ForceActivate();
  rig.portal->ForceDeactivate();
  rig.portal->ForceDeactivate();
  EXPECT_EQ(rig.counts.deactivated, 1);
  EXPECT_TRUE(rig.portal->IsDisabled());
  EXPECT_FALSE(rig.zone->Enabled());
}

TEST(Portal, OnlyItsOwnTeamPassesAndLandsOnThePointHolder) {
  PortalRig rig(1);
  auto playerTemplate = GameTest::MakeParticipantTemplate<Participants::Player::Player>("Player");
  auto botTemplate = GameTest::MakeParticipantTemplate<Participants::Bots::Bot>("Bot");
  // Landing points: a second maze's respawn point far away.
  auto nextTemplate = GameTest::MakeMazeTemplate({.name = "Next", .respawnPoints = {{0, 0, 0}}});
  auto& next = rig.s.Spawn<Mazes::Maze>(*nextTemplate, {0, 0, 50});
  auto spawner = GameTest::MakeMonsterTemplate("Monster");
  auto& monsters = rig.s.MakeMonsterSpawner({spawner.get()});
  next.Init(0, false, monsters);
  next.SetPreviousPortals(rig.maze->Portals());
  rig.portal->ForceActivate();

  const Engine::Vec3 inside = GameTest::PortalPosition(0);
  auto& bot =
      rig.s.SpawnParticipant<Participants::Bots::Bot>(*botTemplate, General::Team::Team2, inside);
  rig.s.Step(3);
  EXPECT_EQ(rig.counts.deactivated, 0) << "another team's participant is ignored";
  EXPECT_NEAR(bot.GetTransform().Position().z, inside.z, 1e-4f);

  auto& player = rig.s.SpawnParticipant<Participants::Player::Player>(
      *playerTemplate, General::Team::PlayerTeam, inside);
  int warped = 0;
  player.Warped.SubscribeFn([&](Participants::Participant&) { ++warped; });
  rig.s.Step(3);
  EXPECT_EQ(warped, 1);
  EXPECT_EQ(rig.counts.deactivated, 1);
  EXPECT_NEAR(player.GetTransform().Position().z, 50.0f, 1e-4f);
  EXPECT_FALSE(rig.zone->Enabled());
}

}  // namespace
