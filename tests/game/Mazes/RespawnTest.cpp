#include <gtest/gtest.h>

#include <cstring>

#include "tests/game/SpineFixture.h"

namespace {

using GameTest::SpineScene;
using General::Team;
using Mazes::Portals::RespawnManager;

struct RespawnRig {
  SpineScene S;
  std::unique_ptr<Engine::Template> MazeTemplate;
  std::unique_ptr<Engine::Template> BotTemplate =
      GameTest::MakeParticipantTemplate<Participants::Bots::Bot>("Bot");
  RespawnManager* Manager = nullptr;
  std::vector<Participants::Participant*> Bots;

  RespawnRig(std::vector<Engine::Vec3> points, std::vector<Engine::Vec3> standing) {
    MazeTemplate = GameTest::MakeMazeTemplate({.RespawnPoints = std::move(points)});
    Manager = S.Spawn<Mazes::Maze>(*MazeTemplate).GetComponent<RespawnManager>();
    for (Engine::Vec3 at : standing) {
      auto& bot = S.SpawnParticipant<Participants::Bots::Bot>(*BotTemplate, Team::Team2, at);
      Manager->AddParticipant(bot);
      Bots.push_back(&bot);
    }
    S.Step();
  }
};

TEST(RespawnManager, BlockingDistanceTable) {
  // One point at the origin and a free fallback at x = 100; the other participant stands at
  // `distance` from the origin. Equality blocks.
  struct Case {
    float Distance;
    bool OriginBlocked;
  };
  const Case cases[] = {{2.0f, true}, {3.0f, true}, {3.01f, false}, {10.0f, false}};
  for (const Case& c : cases) {
    RespawnRig rig({{0, 0, 0}, {100, 0, 0}}, {{c.Distance, 0, 0}, {0, 0, -50}});
    bool sawOrigin = false;
    for (int i = 0; i < 40; ++i)
      sawOrigin = sawOrigin || rig.Manager->GetPoint(*rig.Bots[1]).x == 0.0f;
    EXPECT_EQ(sawOrigin, !c.OriginBlocked) << "distance " << c.Distance;
  }
}

TEST(RespawnManager, ItsOwnBodyNeverBlocksItsPoint) {
  RespawnRig rig({{0, 0, 0}}, {{0, 0, 0}});
  EXPECT_EQ(rig.Manager->GetPoint(*rig.Bots[0]), Engine::Vec3(0, 0, 0));
}

TEST(RespawnManager, OnePointAndNobodyElseAlwaysGivesThatPoint) {
  RespawnRig rig({{4, 0, 4}}, {{4, 0, 4}});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rig.Manager->GetPoint(*rig.Bots[0]), Engine::Vec3(4, 0, 4));
}

TEST(RespawnManager, AllPointsBlockedGivesTheFarthestWithoutSpinning) {
  // Every point lies within 3 m of someone; the one at x = 2.5 is farthest from everyone.
  RespawnRig rig({{0, 0, 0}, {2.5f, 0, 0}, {5, 0, 0}}, {{0, 0, 0}, {5, 0, 0}, {-20, 0, 0}});
  const Engine::Random::State before = rig.S.Scene.GetRandom().GetState();
  EXPECT_EQ(rig.Manager->GetPoint(*rig.Bots[2]), Engine::Vec3(2.5f, 0, 0));
  const Engine::Random::State after = rig.S.Scene.GetRandom().GetState();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0)
      << "no draw is spent when none can succeed";
}

TEST(RespawnManager, DrawsFromTheEngineGeneratorLikeAPlainDraw) {
  // With no one near, the first draw decides: the point index equals a plain draw on the seed.
  const std::vector<Engine::Vec3> points{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}};
  RespawnRig rig(points, {{0, 0, -100}});
  rig.S.Scene.GetRandom().InitState(42);
  Engine::Random reference(42);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(rig.Manager->GetPoint(*rig.Bots[0]), points[size_t(reference.Range(0, 5))]);
}

TEST(RespawnManager, DeadComeBackAfterTheDelayOnAFreePoint) {
  RespawnRig rig({{0, 0, 0}, {20, 0, 0}}, {{1, 0, 0}, {19, 0, 0}});
  // Move the first bot away from its blocking spot by dying far off; the other guards x = 20.
  rig.Bots[0]->GetTransform().SetPosition({10, 0, 0});
  int respawned = 0;
  rig.Bots[0]->Respawned.SubscribeFn([&] { ++respawned; });
  rig.S.StepSeconds(1.6);  // past the start-up immortality
  rig.Bots[0]->Die();
  EXPECT_TRUE(rig.Bots[0]->IsDead());
  rig.S.StepSeconds(2.9);
  EXPECT_EQ(respawned, 0);
  rig.S.StepSeconds(0.2);
  EXPECT_EQ(respawned, 1);
  EXPECT_FALSE(rig.Bots[0]->IsDead());
  EXPECT_EQ(rig.Bots[0]->GetTransform().Position(), Engine::Vec3(0, 0, 0));
}

TEST(RespawnManager, AWarpedParticipantNoLongerBlocks) {
  RespawnRig rig({{0, 0, 0}}, {{0, 0, 0}, {30, 0, 0}});
  // Warping raises Warped: the manager lets go of it before it is moved anywhere.
  rig.Bots[0]->WarpTo({0, 0, 0});
  const Engine::Random::State before = rig.S.Scene.GetRandom().GetState();
  EXPECT_EQ(rig.Manager->GetPoint(*rig.Bots[1]), Engine::Vec3(0, 0, 0));
  const Engine::Random::State after = rig.S.Scene.GetRandom().GetState();
  EXPECT_NE(std::memcmp(&before, &after, sizeof(before)), 0)
      << "a free point was drawn, not the fallback";
}

}  // namespace
