/*
 * Checks the rules for paying, opening, shutting and passing a portal. Payment has two stages:
 * ChangeCost lowers the price when a crystal leaves the payer, and UpdateCost reports that one has
 * landed, which opens the portal if the price is already zero. A portal can also be forced open or
 * shut, and once shut it does not open again. The rig counts the four events involved, and tests
 * compare those counts with the cost and the state of the trigger zone.
 */
#include <gtest/gtest.h>

#include "tests/game/SpineFixture.h"

namespace {

using GameTest::SpineScene;
using Mazes::Portals::Portal;
using Mazes::Portals::PortalData;

struct CostCounts {
  int Pre = 0;
  int Cost = 0;
  int Activated = 0;
  int Deactivated = 0;
};

// A portal of one team at the origin, started (its first frame has run).
struct PortalRig {
  SpineScene S;
  std::unique_ptr<Engine::Template> MazeTemplate =
      GameTest::MakeMazeTemplate({.PortalTeams = {General::Team::PlayerTeam}});
  Mazes::Maze* Maze = nullptr;
  Portal* portal = nullptr;
  PortalData* Data = nullptr;
  Engine::Collider* Zone = nullptr;
  CostCounts Counts;

  explicit PortalRig(int cost) {
    Maze = &S.Spawn<Mazes::Maze>(*MazeTemplate);
    // The template has a single portal team, so index 0 is the one portal there is.
    portal = Maze->Portals()[0];
    Data = portal->GetComponent<PortalData>();
    Zone = portal->GetComponent<Engine::BoxCollider>();
    // The price is set and the first frame run before the subscriptions below, so the counters
    // hold just what the test itself causes.
    portal->SetCost(cost);
    S.Step();
    // The handlers capture this, so the rig has to stay where it was constructed and must not be
    // copied or moved.
    Data->PreCostChanged.SubscribeFn([this] { ++Counts.Pre; });
    Data->CostChanged.SubscribeFn([this] { ++Counts.Cost; });
    portal->Activated.SubscribeFn([this] { ++Counts.Activated; });
    portal->Deactivated.SubscribeFn([this](Portal&) { ++Counts.Deactivated; });
  }
};

TEST(PortalData, ChangeCostTable) {
  struct Case {
    int Start;
    int Amount;
    int Expected;
    int PreEvents;
  };
  // A payment larger than the price stops at 0, as in 3 - 5, and a price already at 0 changes
  // nothing and raises no event. The last row pays the largest int: 2 - 2147483647 still fits in
  // an int and also ends at 0.
  const Case cases[] = {
      {3, 1, 2, 1}, {3, 5, 0, 1}, {0, 1, 0, 0}, {1, 1, 0, 1}, {2, 2147483647, 0, 1},
  };
  for (const Case& c : cases) {
    PortalRig rig(c.Start);
    rig.Data->ChangeCost(c.Amount);
    EXPECT_EQ(rig.Data->Cost(), c.Expected) << c.Start << " - " << c.Amount;
    EXPECT_EQ(rig.Counts.Pre, c.PreEvents) << c.Start << " - " << c.Amount;
    EXPECT_EQ(rig.Counts.Cost, 0) << "a pre-payment never raises CostChanged";
  }
}

TEST(Portal, PaidCrystalsOpenAtFirstArrivalThatFindsZero) {
  PortalRig rig(3);
  for (int i = 0; i < 3; ++i) rig.Data->ChangeCost(1);  // all three leave the payer
  EXPECT_EQ(rig.Data->Cost(), 0);
  EXPECT_EQ(rig.Counts.Activated, 0) << "nothing has landed yet";
  // All three payments were taken off beforehand, so the very first landing finds zero and opens
  // the portal with two crystals still on their way.
  rig.Data->UpdateCost();  // the first one lands
  EXPECT_EQ(rig.Counts.Activated, 1);
  EXPECT_TRUE(rig.Zone->Enabled());
  rig.Data->UpdateCost();
  rig.Data->UpdateCost();
  EXPECT_EQ(rig.Counts.Activated, 1) << "later arrivals do not open it again";
}

TEST(Portal, SetCostRaisesNothingAndAZeroCostPortalStaysClosed) {
  // Opening is triggered by a cost event and not by the value itself, so a price of zero alone
  // leaves the zone disabled.
  PortalRig rig(0);
  rig.portal->SetCost(0);
  rig.S.Step(3);
  EXPECT_EQ(rig.Counts.Cost, 0);
  EXPECT_EQ(rig.Counts.Activated, 0);
  EXPECT_FALSE(rig.Zone->Enabled());
}

TEST(Portal, ForcedOpenBeforeItsFirstFrameOpensOnIt) {
  // Builds its own scene because the rig's constructor already runs the first frame, which would
  // be too late for this case.
  SpineScene s;
  auto mazeTemplate = GameTest::MakeMazeTemplate({.PortalTeams = {General::Team::PlayerTeam}});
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
    const char* State;
    int ExpectedCostEvents;
    int ExpectedActivated;
  };
  // An open portal still reports the cost change but does not activate again, while a shut one
  // reacts to nothing.
  const Case cases[] = {{"closed", 1, 1}, {"open", 1, 0}, {"shut", 0, 0}};
  for (const Case& c : cases) {
    PortalRig rig(7);
    // A shut portal is made by opening it first and then closing it, so the shut case runs both
    // lines.
    if (std::string(c.State) != "closed") rig.portal->ForceActivate();
    if (std::string(c.State) == "shut") rig.portal->ForceDeactivate();
    // Clears the events caused by preparing the state, leaving those of the one call under test.
    rig.Counts = {};
    rig.portal->ForceActivate();
    EXPECT_EQ(rig.Counts.Cost, c.ExpectedCostEvents) << c.State;
    EXPECT_EQ(rig.Counts.Activated, c.ExpectedActivated) << c.State;
    if (std::string(c.State) != "shut") {
      EXPECT_EQ(rig.portal->CurrentCost(), 0) << c.State;
    }
  }
}

TEST(Portal, DeactivatesOnceAndShutsItsZone) {
  PortalRig rig(1);
  rig.portal->ForceActivate();
  rig.portal->ForceDeactivate();
  // The repeated call must be ignored, so the count below stays at 1.
  rig.portal->ForceDeactivate();
  EXPECT_EQ(rig.Counts.Deactivated, 1);
  EXPECT_TRUE(rig.portal->IsDisabled());
  EXPECT_FALSE(rig.Zone->Enabled());
}

TEST(Portal, OnlyItsOwnTeamPassesAndLandsOnThePointHolder) {
  PortalRig rig(1);
  auto playerTemplate = GameTest::MakeParticipantTemplate<Participants::Player::Player>("Player");
  auto botTemplate = GameTest::MakeParticipantTemplate<Participants::Bots::Bot>("Bot");
  // Landing points: a second maze's respawn point far away.
  auto nextTemplate = GameTest::MakeMazeTemplate({.Name = "Next", .RespawnPoints = {{0, 0, 0}}});
  // The next maze stands at z 50 with its respawn point at its own origin, so a landing is easy to
  // tell from staying at the portal.
  auto& next = rig.S.Spawn<Mazes::Maze>(*nextTemplate, {0, 0, 50});
  // Here spawner holds the monster template, and monsters is the spawner made from it, which Init
  // needs.
  auto spawner = GameTest::MakeMonsterTemplate("Monster");
  auto& monsters = rig.S.MakeMonsterSpawner({spawner.get()});
  next.Init(0, false, monsters);
  // Connects the rig's portal to the next maze, where a participant passing through will land.
  next.SetPreviousPortals(rig.Maze->Portals());
  rig.portal->ForceActivate();

  const Engine::Vec3 inside = GameTest::PortalPosition(0);
  // The bot goes in first and alone. If the player went first, the portal would shut and the bot's
  // staying put would prove nothing.
  auto& bot =
      rig.S.SpawnParticipant<Participants::Bots::Bot>(*botTemplate, General::Team::Team2, inside);
  rig.S.Step(3);
  EXPECT_EQ(rig.Counts.Deactivated, 0) << "another team's participant is ignored";
  EXPECT_NEAR(bot.GetTransform().Position().z, inside.z, 1e-4f);

  auto& player = rig.S.SpawnParticipant<Participants::Player::Player>(
      *playerTemplate, General::Team::PlayerTeam, inside);
  int warped = 0;
  player.Warped.SubscribeFn([&](Participants::Participant&) { ++warped; });
  rig.S.Step(3);
  // One passage warps the player once and shuts the portal behind it, even though more frames run.
  EXPECT_EQ(warped, 1);
  EXPECT_EQ(rig.Counts.Deactivated, 1);
  EXPECT_NEAR(player.GetTransform().Position().z, 50.0f, 1e-4f);
  EXPECT_FALSE(rig.Zone->Enabled());
}

}  // namespace
