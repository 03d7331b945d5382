#include <gtest/gtest.h>

#include <vector>

#include "TestScene.h"

namespace {

TEST(Random, OneSeedGivesOneSequence) {
  Engine::Random a(7), b(7), c(8);
  std::vector<int> sa, sb, sc;
  for (int i = 0; i < 20; ++i) {
    sa.push_back(a.Range(0, 1000));
    sb.push_back(b.Range(0, 1000));
    sc.push_back(c.Range(0, 1000));
  }
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, sc);
  a.InitState(7);
  EXPECT_EQ(a.Range(0, 1000), sa[0]);
}

TEST(Random, RangesHaveTheirBounds) {
  Engine::Random r(1);
  bool sawLow = false;
  for (int i = 0; i < 10000; ++i) {
    const int v = r.Range(3, 6);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 6);
    sawLow |= v == 3;
    const float f = r.Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawLow);
  EXPECT_EQ(r.Range(5, 5), 5);   // empty range
  EXPECT_EQ(r.Range(5, 2), 5);
  EXPECT_EQ(r.Range(2.0f, 2.0f), 2.0f);
}

TEST(Random, SceneSeedMakesPrivateGeneratorsReproducible) {
  auto draws = [](uint64_t seed) {
    Engine::Scene scene;
    scene.SetSystemRandomSeed(seed);
    std::vector<int> out;
    for (int g = 0; g < 3; ++g) {
      Engine::SystemRandom r = scene.NewSystemRandom();
      for (int i = 0; i < 5; ++i) out.push_back(r.Next(0, 100));
    }
    return out;
  };
  EXPECT_EQ(draws(42), draws(42));
  EXPECT_NE(draws(42), draws(43));
  Engine::SystemRandom r(3);
  for (int i = 0; i < 1000; ++i) {
    const int v = r.Next(-2, 2);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 2);
    const double d = r.NextDouble();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
  EXPECT_EQ(r.Next(0), 0);
}

}  // namespace
