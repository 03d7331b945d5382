#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Core/Transform.h"
#include "game/Mazes/Crystals/CrystalManager.h"
#include "game/Mazes/Crystals/CrystalTakeEffect.h"
#include "game/Mazes/Crystals/DropCrystal.h"
#include "game/Mazes/Crystals/MazeCrystal.h"
#include "tests/game/Paying/PayingFixture.h"

namespace {

using Mazes::Crystals::CrystalManager;
using Mazes::Crystals::MazeCrystal;
using PayingTest::PayingScene;

struct Field : ::testing::Test {
  PayingScene S;
  std::vector<Engine::Transform*> Points;

  void SetUp() override {
    S.Scene.SetSystemRandomSeed(7);
    S.Build(16);
  }
  // Points 4 m apart along x at height 3, so a crystal at height 1 is clearly not at its point's.
  CrystalManager& MakeField(int pointCount, float filling, float minDelay, float maxDelay) {
    S.Scene.BeginConstruction();
    Engine::GameObject& maze = S.Scene.CreateObject("Maze");
    auto& field = maze.AddComponent<CrystalManager>();
    Points.clear();
    for (int i = 0; i < pointCount; ++i) {
      Engine::GameObject& p =
          S.Scene.CreateObject("Point " + std::to_string(i), &maze.GetTransform());
      p.GetTransform().SetLocalPosition({4.0f * float(i), 3.0f, 0.0f});
      Points.push_back(&p.GetTransform());
    }
    field.SetPoints(Points);
    field.SetFillingPercent(filling);
    field.SetSpawnDelays(minDelay, maxDelay);
    S.Scene.EndConstruction();
    S.Step();
    return field;
  }
  static MazeCrystal& At(const CrystalManager& field, size_t i) {
    return *dynamic_cast<MazeCrystal*>(field.Crystals().at(i));
  }
};

TEST_F(Field, StartsWithTheRoundedShareOfItsPoints) {
  const std::pair<float, int> cases[] = {{0.8f, 8}, {0.25f, 2}, {0.75f, 8}, {0.0f, 0}, {1.0f, 10}};
  for (auto [filling, expected] : cases) {
    SCOPED_TRACE(filling);
    CrystalManager& field = MakeField(10, filling, 3, 5);
    EXPECT_EQ(field.MaxCount(), expected);
    ASSERT_EQ(field.Crystals().size(), size_t(expected));
    EXPECT_EQ(field.FreePointCount(), size_t(10 - expected));
    for (size_t i = 0; i < size_t(expected); ++i)
      EXPECT_FLOAT_EQ(At(field, i).GetTransform().Position().y, MazeCrystal::kStandingHeight);
    field.GetGameObject().SetActive(false);
  }
}

TEST_F(Field, NoPointsMeansNoCrystals) {
  CrystalManager& field = MakeField(0, 0.8f, 3, 5);
  S.StepSeconds(1.0);
  EXPECT_TRUE(field.Crystals().empty());
}

TEST_F(Field, AReplacementLandsElsewhereUntilThePointIsFreedASecondLater) {
  // Equal delays: the replacement comes on the next frame.
  CrystalManager& field = MakeField(2, 0.5f, 2, 2);
  MazeCrystal& first = At(field, 0);
  Engine::Transform* taken = first.Point();
  first.Take();
  EXPECT_TRUE(field.Crystals().empty());
  S.Step(2);
  ASSERT_EQ(field.Crystals().size(), 1u);
  EXPECT_NE(At(field, 0).Point(), taken);
  EXPECT_EQ(field.FreePointCount(), 0u);
  S.StepSeconds(1.0);
  EXPECT_EQ(field.FreePointCount(), 1u);
}

TEST_F(Field, AReplacementWithNoFreePointWaitsForTheNextFreedOne) {
  CrystalManager& field = MakeField(1, 1.0f, 0, 5);
  Engine::Transform* point = At(field, 0).Point();
  At(field, 0).Take();
  S.Step(3);
  EXPECT_TRUE(field.Crystals().empty());
  S.StepSeconds(1.0);
  ASSERT_EQ(field.Crystals().size(), 1u);
  EXPECT_EQ(At(field, 0).Point(), point);
  EXPECT_EQ(field.FreePointCount(), 0u);
}

TEST_F(Field, TakingADropCrystalPlaysTheEffectAndSpawnsNothing) {
  CrystalManager& field = MakeField(2, 0.5f, 0, 0);
  PayingTest::Racer& racer = S.SpawnRacer({0, 0, -30});
  field.AddParticipant(racer);
  S.Give(racer, 2);
  racer.GetComponent<PayingTest::ShareDropper>()->Ask(1.0f);
  ASSERT_EQ(field.Crystals().size(), 3u);
  auto* drop = field.Crystals().back();
  S.StepSeconds(0.6);
  auto* effects = S.Pools->FindPool(typeid(Mazes::Crystals::CrystalTakeEffect));
  const size_t idleBefore = effects->IdleCount();
  drop->Take();
  EXPECT_EQ(field.Crystals().size(), 2u);
  EXPECT_EQ(std::count(field.Crystals().begin(), field.Crystals().end(), drop), 0);
  EXPECT_EQ(effects->IdleCount(), idleBefore - 1);
  S.StepSeconds(1.5);
  EXPECT_EQ(field.Crystals().size(), 2u);
  EXPECT_EQ(effects->IdleCount(), idleBefore);  // the burst went back when it stopped
}

TEST_F(Field, DropsBelongToTheMazeTheParticipantIsInNow) {
  CrystalManager& first = MakeField(1, 0.0f, 3, 5);
  CrystalManager& second = MakeField(1, 0.0f, 3, 5);
  PayingTest::Racer& racer = S.SpawnRacer({0, 0, -30});
  first.AddParticipant(racer);
  racer.WarpTo({0, 0, -40});
  second.AddParticipant(racer);
  S.Give(racer, 3);
  racer.GetComponent<PayingTest::ShareDropper>()->Ask(1.0f);
  EXPECT_TRUE(first.Crystals().empty());
  EXPECT_EQ(second.Crystals().size(), 3u);
}

}  // namespace
