#include <gtest/gtest.h>

#include <cstring>

#include "tests/game/SpineFixture.h"

namespace {

using GameTest::SpineScene;
using General::Team;
using Mazes::Portals::RespawnManager;

struct RespawnRig {
  SpineScene s;
  std::unique_ptr<Engine::Template> mazeTemplate;
  std::unique_ptr<Engine::Template> botTemplate =
      GameTest::MakeParticipantTemplate<Participants::Bots::Bot>("Bot");
  RespawnManager* manager = nullptr;
  std::vector<Participants::Participant*> bots;

  RespawnRig(std::vector<Engine::Vec3> points, std::vector<Engine::Vec3> standing) {
    mazeTemplate = GameTest::MakeMazeTemplate({.respawnPoints = std::move(points)});
    manager = s.Spawn<Mazes::Maze>(*mazeTemplate).GetComponent<RespawnManager>();
    for (Engine::Vec3 at : standing) {
      auto& bot = s.SpawnParticipant<Participants::Bots::Bot>(*botTemplate, Team::Team2, at);
      manager->AddParticipant(bot);
      bots.push_back(&bot);
    }
    s.Step();
  }
};

TEST(RespawnManager, BlockingDistanceTable) {
  // One point at the origin and a free fallback at x = 100; the other participant stands at
  // `distance` from the origin. Equality blocks.
  struct Case {
    float distance;
    bool originBlocked;
  };
  const Case cases[] = {{2.0f, true}, {3.0f, true}, {3.01f, false}, {10.0f, false}};
  for (const Case& c : cases) {
    RespawnRig rig({{0, 0, 0}, {100, 0, 0}}, {{c.distance, 0, 0}, {0, 0, -50}});
    bool sawOrigin = false;
    for (int i = 0; i < 40; ++i)
      sawOrigin = sawOrigin || rig.manager->GetPoint(*rig.bots[1]).x == 0.0f;
    EXPECT_EQ(sawOrigin, !c.originBlocked) << "distance " << c.distance;
  }
}

TEST(RespawnManager, ItsOwnBodyNeverBlocksItsPoint) {
  RespawnRig rig({{0, 0, 0}}, {{0, 0, 0}});
  EXPECT_EQ(rig.manager->GetPoint(*rig.bots[0]), Engine::Vec3(0, 0, 0));
}

TEST(RespawnManager, OnePointAndNobodyElseAlwaysGivesThatPoint) {
  RespawnRig rig({{4, 0, 4}}, {{4, 0, 4}});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rig.manager->GetPoint(*rig.bots[0]), Engine::Vec3(4, 0, 4));
}

TEST(RespawnManager, AllPointsBlockedGivesTheFarthestWithoutSpinning) {
  // Every point lies within 3 m of someone; the one at x = 2.5 is farthest from everyone.
  RespawnRig rig({{0, 0, 0}, {2.5f, 0, 0}, {5, 0, 0}}, {{0, 0, 0}, {5, 0, 0}, {-20, 0, 0}});
  const Engine::Random::State before = rig.s.scene.GetRandom().GetState();
  EXPECT_EQ(rig.manager->GetPoint(*rig.bots[2]), Engine::Vec3(2.5f, 0, 0));
  const Engine::Random::State after = rig.s.scene.GetRandom().GetState();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0)
      << "no draw is spent when none can succeed";
}

TEST(RespawnManager, DrawsFromTheEngineGeneratorLikeAPlainDraw) {
  // With no one near, the first draw decides: the point index equals a plain draw on the seed.
  const std::vector<Engine::Vec3> points{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}};
  RespawnRig rig(points, {{0, 0, -100}});
  rig.s.scene.GetRandom().InitState(42);
  Engine::Random reference(42);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(rig.manager->GetPoint(*rig.bots[0]), points[size_t(reference.Range(0, 5))]);
}

TEST(RespawnManager, DeadComeBackAfterTheDelayOnAFreePoint) {
  RespawnRig rig({{0, 0, 0}, {20, 0, 0}}, {{1, 0, 0}, {19, 0, 0}});
  // Move the first bot away from its blocking spot by dying far off; the other guards x = 20.
  rig.bots[0]->GetTransform().SetPosition({10, 0, 0});
  int respawned = 0;
  rig.bots[0]->Respawned.SubscribeFn([&] { ++respawned; });
  rig.s.StepSeconds(1.6);  // past the start-up immortality
  rig.bots[0]->Die();
  EXPECT_TRUE(rig.bots[0]->IsDead());
  rig.s.StepSeconds(2.9);
  EXPECT_EQ(respawned, 0);
  rig.s.StepSeconds(0.2);
  EXPECT_EQ(respawned, 1);
  EXPECT_FALSE(rig.bots[0]->IsDead());
  EXPECT_EQ(rig.bots[0]->GetTransform().Position(), Engine::Vec3(0, 0, 0));
}

TEST(RespawnManager, AWarpedParticipantNoLongerBlocks) {
  RespawnRig rig({{0, 0, 0}}, {{0, 0, 0}, {30, 0, 0}});
  // Warping raises Warped: the manager lets go of it before it is moved anywhere.
  rig.bots[0]->WarpTo({0, 0, 0});
  const Engine::Random::State before = rig.s.scene.GetRandom().GetState();
  EXPECT_EQ(rig.manager->GetPoint(*rig.bots[1]), Engine::Vec3(0, 0, 0));
  const Engine::Random::State after = rig.s.scene.GetRandom().GetState();
  EXPECT_NE(std::memcmp(&before, &after, sizeof(before)), 0)
      << "a free point was drawn, not the fallback";
}

}  // namespace
