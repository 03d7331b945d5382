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
  BotScene s;
  BotParts bot;
  Mazes::Portals::Portal* portal = nullptr;

  explicit SightRig(std::vector<Engine::Vec3> crystals, std::vector<Engine::Vec3> walls = {}) {
    s.Build(std::move(crystals));
    for (Engine::Vec3 w : walls) s.AddWall(w, {1.0f, 1.6f, 4.0f});
    portal = &s.AddPortal({15, 0, 15}, General::Team::Team2, 20);
    bot = s.SpawnBot({0, 0, 0});
    s.Step();
  }
  Mazes::Crystals::Crystal* Find(Mazes::Crystals::Crystal* last = nullptr) {
    Mazes::Crystals::Crystal* found = nullptr;
    const bool ok = bot.vision->TryFindNearestCrystal(last, found);
    EXPECT_EQ(ok, found != nullptr);
    return found;
  }
};

TEST(BotVision, CrystalAtExactlyTheRadiusCountsAHairBeyondDoesNot) {
  SightRig rig({{9, 0, 0}});
  rig.bot.vision->IniMazeData(*rig.s.field, {});
  Mazes::Crystals::Crystal* c = rig.s.CrystalAt({9, 0, 0});
  const float d = glm::length(c->GetTransform().Position() - rig.bot.Position());
  rig.bot.vision->SetCrystalDetectRadius(d);
  EXPECT_EQ(rig.Find(), c);
  rig.bot.vision->SetCrystalDetectRadius(std::nextafter(d, 0.0f));
  EXPECT_EQ(rig.Find(), nullptr);
}

TEST(BotVision, TheLastTargetIsNeverReturned) {
  SightRig rig({{3, 0, 0}});
  rig.bot.vision->IniMazeData(*rig.s.field, {});
  EXPECT_EQ(rig.Find(rig.s.CrystalAt({3, 0, 0})), nullptr);
}

TEST(BotVision, EqualDistancesKeepTheFieldsOrder) {
  SightRig rig({{4, 0, 0}, {-4, 0, 0}, {0, 0, 4}});
  rig.bot.vision->IniMazeData(*rig.s.field, {});
  EXPECT_EQ(rig.Find(), rig.s.field->Crystals().front());
}

TEST(BotVision, WallsDecideButNeverLeaveTheBotWithNothing) {
  // A wall at x = 2 hides the crystal at (4, 0, 0), not the one at (0, 0, -6).
  SightRig rig({{4, 0, 0}, {0, 0, -6}}, {{2, 0.8f, 0}});
  rig.bot.vision->IniMazeData(*rig.s.field, {});
  rig.bot.vision->SetWallMask(Engine::LayerSet::Of(Content::Layers::kWalls));
  EXPECT_EQ(rig.Find(), rig.s.CrystalAt({0, 0, -6}));
  // With the open one excluded, the hidden nearest is still an answer.
  EXPECT_EQ(rig.Find(rig.s.CrystalAt({0, 0, -6})), rig.s.CrystalAt({4, 0, 0}));
}

TEST(BotVision, ACrystalByAMonstersFeetWaitsWhileAnotherIsClear) {
  // Monster radius 10: crystals within 5 m of a watched monster come last.
  SightRig rig({{3, 0, 0}, {0, 0, -8}, {0, 0, 9}});
  rig.s.AddMonster({6, 0, 0});
  auto& other = rig.s.AddMonster({0, 0, -11});
  rig.bot.vision->SetMonsterDetectRadius(10.0f);
  rig.bot.vision->IniMazeData(*rig.s.field, rig.s.monsters);
  EXPECT_EQ(rig.Find(), rig.s.CrystalAt({0, 0, 9})) << "the farthest is the only clear one";
  // A monster that walks off frees the crystal by it; one that comes near spoils the other.
  other.GetTransform().SetPosition({0, 0, 12});
  EXPECT_EQ(rig.Find(), rig.s.CrystalAt({0, 0, -8}));
  // With none clear, the nearest in sight is still an answer.
  other.GetTransform().SetPosition({0, 0, -11});
  rig.s.monsters.front()->GetTransform().SetPosition({0, 0, 10});
  rig.s.AddMonster({3, 0, 2});
  rig.bot.vision->IniMazeData(*rig.s.field, rig.s.monsters);
  EXPECT_EQ(rig.Find(), rig.s.CrystalAt({3, 0, 0}));
}

struct ScanRig : SightRig {
  std::string log;
  ScanRig() : SightRig({}, {}) {
    bot.vision->MonsterSeen.SubscribeFn([this](Engine::Transform&) { log += "S"; });
    bot.vision->MonsterLost.SubscribeFn([this] { log += "L"; });
  }
  void Watch() {
    bot.vision->IniMazeData(*s.field, s.monsters);
    bot.vision->SetEnable(true);
  }
};

TEST(BotVision, AMonsterComingIntoViewAndLeavingItAlternates) {
  ScanRig rig;
  auto& monster = rig.s.AddMonster({20, 0, 0});
  rig.Watch();
  rig.s.Step(3);
  EXPECT_EQ(rig.log, "");
  monster.GetTransform().SetPosition({5, 0, 0});
  rig.s.Step(3);
  EXPECT_EQ(rig.log, "S");
  EXPECT_TRUE(rig.bot.vision->IsMonsterSeen());
  monster.GetTransform().SetPosition({-12, 0, 0});
  rig.s.Step(3);
  EXPECT_EQ(rig.log, "SL");
}

TEST(BotVision, AWallBehindTheMonsterOnTheRayHidesIt) {
  ScanRig rig;
  rig.s.AddWall({6.5f, 0.8f, 0}, {1.0f, 1.6f, 4.0f});
  rig.s.AddMonster({4, 0, 0});
  rig.bot.vision->SetWallMask(Engine::LayerSet::Of(Content::Layers::kWalls));
  rig.Watch();
  rig.s.Step(3);
  EXPECT_EQ(rig.log, "");
}

TEST(BotVision, EveryMonsterOfTheMazeIsWatchedUntilTheLastLeavesView) {
  // An out-of-range monster first in the list used to end the scan before the near one.
  ScanRig rig;
  auto& far = rig.s.AddMonster({0, 0, 30});
  auto& near = rig.s.AddMonster({3, 0, 0});
  Engine::Transform* seen = nullptr;
  rig.bot.vision->MonsterSeen.SubscribeFn([&seen](Engine::Transform& m) { seen = &m; });
  rig.Watch();
  rig.s.Step(5);
  EXPECT_EQ(rig.log, "S");
  EXPECT_EQ(seen, &near.GetTransform());
  // A second one in view raises nothing; the bot is calm only once neither is.
  far.GetTransform().SetPosition({-4, 0, 0});
  rig.s.Step(3);
  near.GetTransform().SetPosition({0, 0, 40});
  rig.s.Step(3);
  EXPECT_EQ(rig.log, "S");
  EXPECT_TRUE(rig.bot.vision->IsMonsterSeen());
  far.GetTransform().SetPosition({0, 0, -40});
  rig.s.Step(3);
  EXPECT_EQ(rig.log, "SL");
}

TEST(BotVision, ANewMazeReplacesTheWatchedMonsters) {
  ScanRig rig;
  auto& left = rig.s.AddMonster({0, 0, 30});
  rig.Watch();
  // The next maze's monsters only: the one left behind no longer counts, however near.
  rig.bot.vision->IniMazeData(*rig.s.field, {});
  left.GetTransform().SetPosition({3, 0, 0});
  rig.s.Step(3);
  EXPECT_EQ(rig.log, "");
  EXPECT_TRUE(rig.bot.vision->Monsters().empty());
}

struct EscapeRig {
  BotScene s;
  BotParts bot;
  Participants::Bots::EscapeState escape;
  Participants::Monsters::Monster* monster = nullptr;

  struct Wall {
    Engine::Vec3 center;
    Engine::Vec3 size;
  };
  explicit EscapeRig(bool wall)
      : EscapeRig(wall ? std::vector<Wall>{{{3, 0.8f, 0}, {1.0f, 1.6f, 4.0f}}}
                       : std::vector<Wall>{}) {}
  explicit EscapeRig(std::vector<Wall> walls, Engine::Vec3 botAt = {0, 0, 0},
                     Engine::Vec3 monsterAt = {-5, 0, 0}) {
    s.Build();
    for (const Wall& w : walls) s.AddWall(w.center, w.size);
    EXPECT_TRUE(s.BuildNavigation());
    monster = &s.AddMonster(monsterAt);
    bot = s.SpawnBot(botAt);
    s.Step();
    escape.SetEscapeRadius(10.0f);
    escape.SetWallRadius(6.0f);
    escape.SetWallMask(Engine::LayerSet::Of(Content::Layers::kWalls));
    escape.Init(*bot.movement);
    escape.SetMonster(monster->GetTransform());
  }
  Engine::Vec3 Destination() const { return bot.agent->Destination(); }
};

TEST(BotEscape, FirstPointHidesBehindTheNearestWallLaterOnesFlee) {
  EscapeRig rig(true);
  rig.escape.Enter();
  const Engine::Vec3 hide = rig.Destination();
  EXPECT_GT(hide.x, 3.5f) << hide.y << " " << hide.z;  // past the wall, as seen from the monster
  Engine::RaycastHit hit;
  EXPECT_TRUE(rig.s.scene.System<Engine::PhysicsWorld>().Linecast(
      rig.monster->GetTransform().Position() + Engine::Vec3{0, 0.5f, 0},
      hide + Engine::Vec3{0, 0.5f, 0}, hit, Engine::LayerSet::Of(Content::Layers::kWalls)))
      << hide.x << " " << hide.z;

  for (int arrival = 0; arrival < 2; ++arrival) {
    Engine::Vec3 at{0.0f};
    const auto token = rig.bot.movement->Reached.SubscribeFn([&] { at = rig.bot.Position(); });
    ASSERT_TRUE(rig.s.RunUntil([&] { return at != Engine::Vec3{0.0f}; }, 10.0)) << arrival;
    rig.bot.movement->Reached.UnsubscribeFn(token);
    const Engine::Vec3 away = glm::normalize(at - rig.monster->GetTransform().Position());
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
    const Engine::Vec3 point = rig.escape.GetPoint();
    EXPECT_GT(FloorDistance(point, rig.monster->GetTransform().Position()), 11.0f)
        << point.x << " " << point.z;
    EXPECT_GT(std::abs(point.z), 4.0f) << "round the wall, not into it";
  }
  {
    // Cornered: every way from the monster ends within a step, so any long run will do.
    EscapeRig rig({}, {18.5f, 0, 18.5f}, {14, 0, 14});
    const Engine::Vec3 point = rig.escape.GetPoint();
    EXPECT_GT(FloorDistance(point, rig.bot.Position()), 5.0f) << point.x << " " << point.z;
  }
}

TEST(BotEscape, AWallOnTheMonstersSideHidesNothing) {
  // Its hiding place lies nearer the monster than the bot: the way there runs at the monster.
  EscapeRig rig({{{-4, 0.8f, 3}, {1.0f, 1.6f, 2.0f}}}, {0, 0, 0}, {-6, 0, 0});
  Engine::Vec3 hide{0.0f};
  EXPECT_FALSE(rig.escape.TryFindHidePosition(hide)) << hide.x << " " << hide.z;
  rig.escape.Enter();
  EXPECT_GT(rig.Destination().x, 5.0f);
}

TEST(BotEscape, AFlightDoesNotRunThroughTheStandingPlayer) {
  // Straight away from the monster runs through the player, whose touch stuns the bot and costs
  // it crystals: the bot takes the next-best way round.
  for (const bool hide : {false, true}) {
    EscapeRig rig(hide ? std::vector<EscapeRig::Wall>{{{3, 0.8f, 0}, {1.0f, 1.6f, 4.0f}}}
                       : std::vector<EscapeRig::Wall>{});
    rig.s.AddPlayerBody(hide ? Engine::Vec3{4.5f, 0, 0} : Engine::Vec3{5, 0, 0});
    rig.escape.Enter();
    const Engine::Vec3 from = rig.bot.Position();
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
    EXPECT_GT(FloorDistance(to, rig.monster->GetTransform().Position()),
              FloorDistance(from, rig.monster->GetTransform().Position()))
        << "still away from the monster";
  }
}

TEST(BotEscape, WithoutAWallTheFirstPointIsAlreadyAFlightPoint) {
  EscapeRig rig(false);
  rig.escape.Enter();
  EXPECT_NEAR(rig.Destination().x, 10.0f, 0.3f);
  EXPECT_NEAR(rig.Destination().z, 0.0f, 0.3f);
}

}  // namespace
