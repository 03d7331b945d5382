// What a bot sees (crystals to go for, monsters to flee) and where it flees to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Physics/PhysicsWorld.h"
#include "engine/Physics/RaycastHit.h"
#include "game/Participants/Bots/EscapeState.h"
#include "tests/game/Bots/BotFixture.h"

namespace {

using BotTest::BotParts;
using BotTest::BotScene;

struct SightRig {
  BotScene S;
  BotParts Bot;
  Mazes::Portals::Portal* Portal = nullptr;

  explicit SightRig(std::vector<Engine::Vec3> crystals, std::vector<Engine::Vec3> walls = {}) {
    S.Build(std::move(crystals));
    for (Engine::Vec3 w : walls) S.AddWall(w, {1.0f, 1.6f, 4.0f});
    Portal = &S.AddPortal({15, 0, 15}, General::Team::Team2, 20);
    Bot = S.SpawnBot({0, 0, 0});
    S.Step();
  }
  Mazes::Crystals::Crystal* Find(Mazes::Crystals::Crystal* last = nullptr) {
    Mazes::Crystals::Crystal* found = nullptr;
    const bool ok = Bot.Vision->TryFindNearestCrystal(last, found);
    EXPECT_EQ(ok, found != nullptr);
    return found;
  }
};

TEST(BotVision, CrystalAtExactlyTheRadiusCountsAHairBeyondDoesNot) {
  SightRig rig({{9, 0, 0}});
  rig.Bot.Vision->IniMazeData(*rig.S.Field, {});
  Mazes::Crystals::Crystal* c = rig.S.CrystalAt({9, 0, 0});
  const float d = glm::length(c->GetTransform().Position() - rig.Bot.Position());
  rig.Bot.Vision->SetCrystalDetectRadius(d);
  EXPECT_EQ(rig.Find(), c);
  rig.Bot.Vision->SetCrystalDetectRadius(std::nextafter(d, 0.0f));
  EXPECT_EQ(rig.Find(), nullptr);
}

TEST(BotVision, TheLastTargetIsNeverReturned) {
  SightRig rig({{3, 0, 0}});
  rig.Bot.Vision->IniMazeData(*rig.S.Field, {});
  EXPECT_EQ(rig.Find(rig.S.CrystalAt({3, 0, 0})), nullptr);
}

TEST(BotVision, EqualDistancesKeepTheFieldsOrder) {
  SightRig rig({{4, 0, 0}, {-4, 0, 0}, {0, 0, 4}});
  rig.Bot.Vision->IniMazeData(*rig.S.Field, {});
  EXPECT_EQ(rig.Find(), rig.S.Field->Crystals().front());
}

TEST(BotVision, WallsDecideButNeverLeaveTheBotWithNothing) {
  // A wall at x = 2 hides the crystal at (4, 0, 0), not the one at (0, 0, -6).
  SightRig rig({{4, 0, 0}, {0, 0, -6}}, {{2, 0.8f, 0}});
  rig.Bot.Vision->IniMazeData(*rig.S.Field, {});
  rig.Bot.Vision->SetWallMask(Engine::LayerSet::Of(Content::Layers::kWalls));
  EXPECT_EQ(rig.Find(), rig.S.CrystalAt({0, 0, -6}));
  // With the open one excluded, the hidden nearest is still an answer.
  EXPECT_EQ(rig.Find(rig.S.CrystalAt({0, 0, -6})), rig.S.CrystalAt({4, 0, 0}));
}

TEST(BotVision, ACrystalByAMonstersFeetWaitsWhileAnotherIsClear) {
  // Monster radius 10: crystals within 5 m of a watched monster come last.
  SightRig rig({{3, 0, 0}, {0, 0, -8}, {0, 0, 9}});
  rig.S.AddMonster({6, 0, 0});
  auto& other = rig.S.AddMonster({0, 0, -11});
  rig.Bot.Vision->SetMonsterDetectRadius(10.0f);
  rig.Bot.Vision->IniMazeData(*rig.S.Field, rig.S.Monsters);
  EXPECT_EQ(rig.Find(), rig.S.CrystalAt({0, 0, 9})) << "the farthest is the only clear one";
  // A monster that walks off frees the crystal by it; one that comes near spoils the other.
  other.GetTransform().SetPosition({0, 0, 12});
  EXPECT_EQ(rig.Find(), rig.S.CrystalAt({0, 0, -8}));
  // With none clear, the nearest in sight is still an answer.
  other.GetTransform().SetPosition({0, 0, -11});
  rig.S.Monsters.front()->GetTransform().SetPosition({0, 0, 10});
  rig.S.AddMonster({3, 0, 2});
  rig.Bot.Vision->IniMazeData(*rig.S.Field, rig.S.Monsters);
  EXPECT_EQ(rig.Find(), rig.S.CrystalAt({3, 0, 0}));
}

struct ScanRig : SightRig {
  std::string Log;
  ScanRig() : SightRig({}, {}) {
    Bot.Vision->MonsterSeen.SubscribeFn([this](Engine::Transform&) { Log += "S"; });
    Bot.Vision->MonsterLost.SubscribeFn([this] { Log += "L"; });
  }
  void Watch() {
    Bot.Vision->IniMazeData(*S.Field, S.Monsters);
    Bot.Vision->SetEnable(true);
  }
};

TEST(BotVision, AMonsterComingIntoViewAndLeavingItAlternates) {
  ScanRig rig;
  auto& monster = rig.S.AddMonster({20, 0, 0});
  rig.Watch();
  rig.S.Step(3);
  EXPECT_EQ(rig.Log, "");
  monster.GetTransform().SetPosition({5, 0, 0});
  rig.S.Step(3);
  EXPECT_EQ(rig.Log, "S");
  EXPECT_TRUE(rig.Bot.Vision->IsMonsterSeen());
  monster.GetTransform().SetPosition({-12, 0, 0});
  rig.S.Step(3);
  EXPECT_EQ(rig.Log, "SL");
}

TEST(BotVision, AWallBehindTheMonsterOnTheRayHidesIt) {
  ScanRig rig;
  rig.S.AddWall({6.5f, 0.8f, 0}, {1.0f, 1.6f, 4.0f});
  rig.S.AddMonster({4, 0, 0});
  rig.Bot.Vision->SetWallMask(Engine::LayerSet::Of(Content::Layers::kWalls));
  rig.Watch();
  rig.S.Step(3);
  EXPECT_EQ(rig.Log, "");
}

TEST(BotVision, EveryMonsterOfTheMazeIsWatchedUntilTheLastLeavesView) {
  // An out-of-range monster first in the list used to end the scan before the near one.
  ScanRig rig;
  auto& far = rig.S.AddMonster({0, 0, 30});
  auto& near = rig.S.AddMonster({3, 0, 0});
  Engine::Transform* seen = nullptr;
  rig.Bot.Vision->MonsterSeen.SubscribeFn([&seen](Engine::Transform& m) { seen = &m; });
  rig.Watch();
  rig.S.Step(5);
  EXPECT_EQ(rig.Log, "S");
  EXPECT_EQ(seen, &near.GetTransform());
  // A second one in view raises nothing; the bot is calm only once neither is.
  far.GetTransform().SetPosition({-4, 0, 0});
  rig.S.Step(3);
  near.GetTransform().SetPosition({0, 0, 40});
  rig.S.Step(3);
  EXPECT_EQ(rig.Log, "S");
  EXPECT_TRUE(rig.Bot.Vision->IsMonsterSeen());
  far.GetTransform().SetPosition({0, 0, -40});
  rig.S.Step(3);
  EXPECT_EQ(rig.Log, "SL");
}

TEST(BotVision, ANewMazeReplacesTheWatchedMonsters) {
  ScanRig rig;
  auto& left = rig.S.AddMonster({0, 0, 30});
  rig.Watch();
  // The next maze's monsters only: the one left behind no longer counts, however near.
  rig.Bot.Vision->IniMazeData(*rig.S.Field, {});
  left.GetTransform().SetPosition({3, 0, 0});
  rig.S.Step(3);
  EXPECT_EQ(rig.Log, "");
  EXPECT_TRUE(rig.Bot.Vision->Monsters().empty());
}

struct EscapeRig {
  BotScene S;
  BotParts Bot;
  Participants::Bots::EscapeState Escape;
  Participants::Monsters::Monster* Monster = nullptr;

  struct Wall {
    Engine::Vec3 Center;
    Engine::Vec3 Size;
  };
  explicit EscapeRig(bool wall)
      : EscapeRig(wall ? std::vector<Wall>{{{3, 0.8f, 0}, {1.0f, 1.6f, 4.0f}}}
                       : std::vector<Wall>{}) {}
  explicit EscapeRig(std::vector<Wall> walls, Engine::Vec3 botAt = {0, 0, 0},
                     Engine::Vec3 monsterAt = {-5, 0, 0}) {
    S.Build();
    for (const Wall& w : walls) S.AddWall(w.Center, w.Size);
    EXPECT_TRUE(S.BuildNavigation());
    Monster = &S.AddMonster(monsterAt);
    Bot = S.SpawnBot(botAt);
    S.Step();
    Escape.SetEscapeRadius(10.0f);
    Escape.SetWallRadius(6.0f);
    Escape.SetWallMask(Engine::LayerSet::Of(Content::Layers::kWalls));
    Escape.Init(*Bot.Movement);
    Escape.SetMonster(Monster->GetTransform());
  }
  Engine::Vec3 Destination() const { return Bot.Agent->Destination(); }
};

TEST(BotEscape, FirstPointHidesBehindTheNearestWallLaterOnesFlee) {
  EscapeRig rig(true);
  rig.Escape.Enter();
  const Engine::Vec3 hide = rig.Destination();
  EXPECT_GT(hide.x, 3.5f) << hide.y << " " << hide.z;  // past the wall, as seen from the monster
  Engine::RaycastHit hit;
  EXPECT_TRUE(rig.S.Scene.System<Engine::PhysicsWorld>().Linecast(
      rig.Monster->GetTransform().Position() + Engine::Vec3{0, 0.5f, 0},
      hide + Engine::Vec3{0, 0.5f, 0}, hit, Engine::LayerSet::Of(Content::Layers::kWalls)))
      << hide.x << " " << hide.z;

  for (int arrival = 0; arrival < 2; ++arrival) {
    Engine::Vec3 at{0.0f};
    const auto token = rig.Bot.Movement->Reached.SubscribeFn([&] { at = rig.Bot.Position(); });
    ASSERT_TRUE(rig.S.RunUntil([&] { return at != Engine::Vec3{0.0f}; }, 10.0)) << arrival;
    rig.Bot.Movement->Reached.UnsubscribeFn(token);
    const Engine::Vec3 away = glm::normalize(at - rig.Monster->GetTransform().Position());
    const Engine::Vec3 expected = at + away * 10.0f;
    if (arrival == 0) {
      EXPECT_NEAR(rig.Destination().x, expected.x, 0.3f);
      EXPECT_NEAR(rig.Destination().z, expected.z, 0.3f);
    } else {
      // The floor ends before the second flight point: the mesh point nearest it, still away.
      EXPECT_GT(rig.Destination().x, at.x + 3.0f);
    }
  }
}

float FloorDistance(Engine::Vec3 a, Engine::Vec3 b) {
  return glm::length(Engine::Vec2{a.x - b.x, a.z - b.z});
}

TEST(BotEscape, FlightPointsRunAlongTheOpenFloor) {
  // Straight away used to end at the next wall a step off, where the monster caught the bot.
  {
    EscapeRig rig({{{3, 0.8f, 0}, {1.0f, 1.6f, 6.0f}}});
    const Engine::Vec3 point = rig.Escape.GetPoint();
    EXPECT_GT(FloorDistance(point, rig.Monster->GetTransform().Position()), 11.0f)
        << point.x << " " << point.z;
    EXPECT_GT(std::abs(point.z), 4.0f) << "round the wall, not into it";
  }
  {
    // Cornered: every way from the monster ends within a step, so any long run will do.
    EscapeRig rig({}, {18.5f, 0, 18.5f}, {14, 0, 14});
    const Engine::Vec3 point = rig.Escape.GetPoint();
    EXPECT_GT(FloorDistance(point, rig.Bot.Position()), 5.0f) << point.x << " " << point.z;
  }
}

TEST(BotEscape, AWallOnTheMonstersSideHidesNothing) {
  // Its hiding place lies nearer the monster than the bot: the way there runs at the monster.
  EscapeRig rig({{{-4, 0.8f, 3}, {1.0f, 1.6f, 2.0f}}}, {0, 0, 0}, {-6, 0, 0});
  Engine::Vec3 hide{0.0f};
  EXPECT_FALSE(rig.Escape.TryFindHidePosition(hide)) << hide.x << " " << hide.z;
  rig.Escape.Enter();
  EXPECT_GT(rig.Destination().x, 5.0f);
}

TEST(BotEscape, AFlightDoesNotRunThroughTheStandingPlayer) {
  // Straight away from the monster runs through the player, whose touch stuns the bot and costs
  // it crystals: the bot takes the next-best way round.
  for (const bool hide : {false, true}) {
    EscapeRig rig(hide ? std::vector<EscapeRig::Wall>{{{3, 0.8f, 0}, {1.0f, 1.6f, 4.0f}}}
                       : std::vector<EscapeRig::Wall>{});
    rig.S.AddPlayerBody(hide ? Engine::Vec3{4.5f, 0, 0} : Engine::Vec3{5, 0, 0});
    rig.Escape.Enter();
    const Engine::Vec3 from = rig.Bot.Position();
    const Engine::Vec3 to = rig.Destination();
    const Engine::Vec3 player = hide ? Engine::Vec3{4.5f, 0, 0} : Engine::Vec3{5, 0, 0};
    // The run's nearest floor distance to the player.
    const Engine::Vec2 run{to.x - from.x, to.z - from.z};
    const float t = std::clamp(
        glm::dot(Engine::Vec2{player.x - from.x, player.z - from.z}, run) / glm::dot(run, run),
        0.0f, 1.0f);
    const Engine::Vec2 nearest = Engine::Vec2{from.x, from.z} + t * run;
    EXPECT_GT(glm::length(nearest - Engine::Vec2{player.x, player.z}), 1.5f)
        << (hide ? "hiding" : "fleeing") << " to " << to.x << " " << to.z;
    EXPECT_GT(FloorDistance(to, rig.Monster->GetTransform().Position()),
              FloorDistance(from, rig.Monster->GetTransform().Position()))
        << "still away from the monster";
  }
}

TEST(BotEscape, WithoutAWallTheFirstPointIsAlreadyAFlightPoint) {
  EscapeRig rig(false);
  rig.Escape.Enter();
  EXPECT_NEAR(rig.Destination().x, 10.0f, 0.3f);
  EXPECT_NEAR(rig.Destination().z, 0.0f, 0.3f);
}

}  // namespace
