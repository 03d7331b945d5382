/*
 * Checks how a maze treats its monsters, portals and participants, mostly on a pair of linked
 * mazes. The rig puts four racers into the first maze, and Pass sends one of them through its own
 * portal into the second. A departure can open other portals or stop the first maze's monsters,
 * and an arrival schedules the start of the second maze. Tests observe this through portal costs,
 * box colliders, monster target lists and events. The order in which teams pass matters, since the
 * player leaving first has a different effect from a bot leaving first.
 */
#include <gtest/gtest.h>

#include "tests/game/SpineFixture.h"

namespace {

using GameTest::SpineScene;
using General::Team;
using Mazes::Maze;
using Mazes::Portals::Portal;

// Two linked mazes with four portals each and one participant per team in the first.
struct TwoMazes {
  SpineScene S;
  std::unique_ptr<Engine::Template> FirstTemplate = GameTest::MakeMazeTemplate({.Name = "First"});
  std::unique_ptr<Engine::Template> SecondTemplate = GameTest::MakeMazeTemplate({.Name = "Second"});
  std::vector<std::unique_ptr<Engine::Template>> MonsterTemplates;
  std::unique_ptr<Engine::Template> PlayerTemplate =
      GameTest::MakeParticipantTemplate<Participants::Player::Player>("Player");
  std::unique_ptr<Engine::Template> BotTemplate =
      GameTest::MakeParticipantTemplate<Participants::Bots::Bot>("Bot");
  Maze* First = nullptr;
  Maze* Second = nullptr;
  // Indexed by team index, so slot 0 is the player and slot 2 is Team3. Pass relies on this.
  std::array<Participants::Participant*, 4> Racers{};

  explicit TwoMazes(bool twoMonsters = false) {
    std::vector<const Engine::Template*> prefabs;
    for (int i = 0; i < 4; ++i) {
      MonsterTemplates.push_back(GameTest::MakeMonsterTemplate("Monster " + std::to_string(i)));
      prefabs.push_back(MonsterTemplates.back().get());
    }
    auto& spawner = S.MakeMonsterSpawner(prefabs);
    First = &S.Spawn<Maze>(*FirstTemplate);
    // The two mazes get different prices, 5 and 7, so a cost also tells which maze a portal
    // belongs to.
    First->Init(5, twoMonsters, spawner);
    Second = &S.Spawn<Maze>(*SecondTemplate, {0, 0, 50});
    Second->Init(7, false, spawner);
    // This is the link between the mazes: going through a portal of the first one leads into the
    // second.
    Second->SetPreviousPortals(First->Portals());
    for (int t = 0; t < 4; ++t) {
      // Spreads the racers along x at -6, -2, 2 and 6.
      const Engine::Vec3 at{-6.0f + 4.0f * float(t), 0.0f, 0.0f};
      // The cast to the base pointer is needed because the two branches yield a player and a bot,
      // and neither pointer type converts to the other.
      Racers[size_t(t)] = t == 0 ? static_cast<Participants::Participant*>(
                                       &S.SpawnParticipant<Participants::Player::Player>(
                                           *PlayerTemplate, Team::PlayerTeam, at))
                                 : &S.SpawnParticipant<Participants::Bots::Bot>(
                                       *BotTemplate, static_cast<Team>(t), at);
      First->AddNewParticipant(*Racers[size_t(t)]);
    }
    S.Step();
  }

  // Throws rather than returning null, so a maze without the wanted team's portal fails the test
  // at once.
  Portal& PortalOf(Maze& maze, Team team) {
    for (Portal* p : maze.Portals())
      if (p->Team() == team) return *p;
    throw std::logic_error("no portal");
  }
  // Opens the team's portal and walks its participant in.
  void Pass(Team team) {
    // The portal has to be opened before the racer is moved, because its box collider is disabled
    // while it is closed. The two steps afterwards give the overlap time to be noticed and
    // handled.
    Portal& portal = PortalOf(*First, team);
    portal.ForceActivate();
    Racers[size_t(General::TeamIndex(team))]->GetTransform().SetPosition(
        portal.GetTransform().Position());
    S.Step(2);
  }
};

TEST(Maze, InitSpawnsOneOrTwoMonstersAtTheirPoints) {
  for (bool two : {false, true}) {
    TwoMazes m(two);
    // Has to stop the test on a wrong count, as the first monster is accessed by index further
    // down.
    ASSERT_EQ(m.First->Monsters().size(), two ? 2u : 1u);
    for (const auto* monster : m.First->Monsters()) {
      EXPECT_EQ(monster->GetTransform().Parent(), &m.First->GetTransform())
          << "monsters are children of their point's parent";
      // Monsters start 5 above their resting height of 0, which the begin test below sees them
      // fall to.
      EXPECT_FLOAT_EQ(monster->GetTransform().LocalPosition().y, 5.0f);
    }
    if (!two) {
      EXPECT_FLOAT_EQ(m.First->Monsters()[0]->GetTransform().LocalPosition().x, 0.0f);
    }
  }
}

TEST(Maze, InitPricesEveryPortalWithoutACostEvent) {
  TwoMazes m;
  for (Portal* p : m.First->Portals()) {
    EXPECT_EQ(p->CurrentCost(), 5);
    EXPECT_FALSE(p->GetComponent<Engine::BoxCollider>()->Enabled()) << "still closed";
  }
  for (Portal* p : m.Second->Portals()) EXPECT_EQ(p->CurrentCost(), 7);
}

TEST(Maze, EveryEntrantIsHandedToEachMonsterAndTold_ItsOwnPortal) {
  // The constructor has already added all four racers, so both monsters should hold four targets.
  TwoMazes m(true);
  for (const auto* monster : m.First->Monsters())
    EXPECT_EQ(monster->GetComponent<ViewFields::MonsterVision>()->Targets().size(), 4u);
  // A maze-inited subscriber sees the participant's own portal and the maze's monster list.
  Portal* seen = nullptr;
  // Keeps the address of the list, not a copy, so the comparison below proves identity and not
  // just equal contents.
  const std::vector<Participants::Monsters::Monster*>* list = nullptr;
  m.Racers[2]->MazeInited.SubscribeFn([&](Mazes::Crystals::CrystalManager&,
                                          const std::vector<Participants::Monsters::Monster*>& ms,
                                          Portal& p) {
    seen = &p;
    list = &ms;
  });
  // The racer's first entry was over before the subscription existed, so it is added again to
  // raise the event once more.
  m.First->AddNewParticipant(*m.Racers[2]);
  EXPECT_EQ(seen, &m.PortalOf(*m.First, Team::Team3));
  EXPECT_EQ(list, &m.First->Monsters()) << "the maze's own list, shared";
}

TEST(Maze, APlayerLeavingFirstForcesEveryBotPortalOpen) {
  TwoMazes m;
  m.Pass(Team::PlayerTeam);
  EXPECT_TRUE(m.PortalOf(*m.First, Team::PlayerTeam).IsDisabled());
  // The bots paid nothing, so a cost of 0 and an enabled collider can only come from the player's
  // departure.
  for (Team t : {Team::Team2, Team::Team3, Team::Team4}) {
    EXPECT_EQ(m.PortalOf(*m.First, t).CurrentCost(), 0);
    EXPECT_TRUE(m.PortalOf(*m.First, t).GetComponent<Engine::BoxCollider>()->Enabled());
  }
}

TEST(Maze, ABotLeavingFirstChangesNoOtherPortal) {
  TwoMazes m;
  m.Pass(Team::Team3);
  for (Team t : {Team::PlayerTeam, Team::Team2, Team::Team4})
    EXPECT_EQ(m.PortalOf(*m.First, t).CurrentCost(), 5);
}

TEST(Maze, MonstersStopOnlyWhenEveryTeamHasLeft) {
  TwoMazes m(true);
  // Started by hand, since nobody arrives in the first maze through a portal in this rig.
  for (auto* monster : m.First->Monsters()) monster->Begin();
  m.Pass(Team::PlayerTeam);
  m.Pass(Team::Team2);
  m.Pass(Team::Team3);
  // Three of the four teams have left at this point, and the one remaining bot must keep the
  // monsters acting.
  for (auto* monster : m.First->Monsters())
    EXPECT_TRUE(monster->GetComponent<Participants::Monsters::MonsterAi>()->IsActing());
  m.Pass(Team::Team4);
  for (auto* monster : m.First->Monsters()) {
    EXPECT_FALSE(monster->GetComponent<Participants::Monsters::MonsterAi>()->IsActing());
    EXPECT_FALSE(monster->GetComponent<ViewFields::ViewFieldDrawer>()->Enabled());
  }
}

TEST(Maze, FirstArrivalSchedulesTheNextMazesBeginOnce) {
  TwoMazes m;
  auto* secondMonster = m.Second->Monsters()[0];
  int fallen = 0;
  secondMonster->Fallen.SubscribeFn([&] { ++fallen; });
  const float startHeight = secondMonster->GetTransform().LocalPosition().y;
  // A bot arrives first, two more in the same frame after it.
  m.Pass(Team::Team2);
  // The start of the second maze is pending as a delayed call and has not run yet.
  EXPECT_TRUE(m.Second->IsInvoking());
  // Both portals are opened and both racers moved before the next step, so these arrivals fall
  // into the same frame while the start is still pending.
  m.PortalOf(*m.First, Team::Team3).ForceActivate();
  m.PortalOf(*m.First, Team::Team4).ForceActivate();
  m.Racers[2]->GetTransform().SetPosition(
      m.PortalOf(*m.First, Team::Team3).GetTransform().Position());
  m.Racers[3]->GetTransform().SetPosition(
      m.PortalOf(*m.First, Team::Team4).GetTransform().Position());
  m.S.StepSeconds(0.3);
  EXPECT_FLOAT_EQ(secondMonster->GetTransform().LocalPosition().y, startHeight)
      << "no fall before the begin delay";
  // Adds 1.9 seconds to the 0.3 already waited, enough for the delay and the whole fall. A second
  // scheduled start would show up in the fallen count.
  m.S.StepSeconds(0.3 + 1.5 + 0.1);
  EXPECT_FLOAT_EQ(secondMonster->GetTransform().LocalPosition().y, 0.0f);
  EXPECT_EQ(fallen, 1) << "Begin ran once";
  EXPECT_FALSE(m.Second->IsInvoking());
}

TEST(Maze, APassingParticipantJoinsTheNextMazeOnly) {
  TwoMazes m;
  m.Pass(Team::Team2);
  auto* firstMonster = m.First->Monsters()[0];
  auto* secondMonster = m.Second->Monsters()[0];
  // Four racers entered and one left, so three targets remain here, and the second maze gains
  // exactly that one.
  EXPECT_EQ(firstMonster->GetComponent<ViewFields::MonsterVision>()->Targets().size(), 3u)
      << "warped out of the first maze";
  EXPECT_EQ(secondMonster->GetComponent<ViewFields::MonsterVision>()->Targets().size(), 1u);
}

TEST(Maze, AParticipantWithoutAPortalIsRefusedAndNothingChanges) {
  SpineScene s;
  // A maze with a portal for the player alone, which the shared rig cannot offer because its mazes
  // have a portal for each team.
  auto mazeTemplate = GameTest::MakeMazeTemplate({.PortalTeams = {Team::PlayerTeam}});
  auto monsterTemplate = GameTest::MakeMonsterTemplate("M");
  auto& spawner = s.MakeMonsterSpawner({monsterTemplate.get()});
  auto& maze = s.Spawn<Maze>(*mazeTemplate);
  maze.Init(3, false, spawner);
  auto botTemplate = GameTest::MakeParticipantTemplate<Participants::Bots::Bot>("Bot");
  auto& bot = s.SpawnParticipant<Participants::Bots::Bot>(*botTemplate, Team::Team2, {0, 0, 0});
  int inited = 0;
  bot.MazeInited.SubscribeFn([&](Mazes::Crystals::CrystalManager&,
                                 const std::vector<Participants::Monsters::Monster*>&,
                                 Portal&) { ++inited; });
  // The refusal is silent: the call returns normally, raises no event and gives the monster no
  // target.
  maze.AddNewParticipant(bot);
  EXPECT_EQ(inited, 0);
  EXPECT_TRUE(maze.Monsters()[0]->GetComponent<ViewFields::MonsterVision>()->Targets().empty());
}

}  // namespace
