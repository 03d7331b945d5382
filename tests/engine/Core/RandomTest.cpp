#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

// The inverse of an odd number modulo 2^32 (Newton's iteration doubles the correct bits).
uint32_t InverseOdd(uint32_t a) {
  uint32_t x = a;
  for (int i = 0; i < 5; ++i) x *= 2u - a * x;
  return x;
}

// A generator whose next raw draw is `draw`: xoshiro128** returns rotl(s1 * 5, 7) * 9, and both
// factors are odd, so the step can be undone.
Engine::Random GeneratorDrawingNext(uint32_t draw) {
  const uint32_t rotated = draw * InverseOdd(9u);
  const uint32_t s1 = ((rotated >> 7) | (rotated << 25)) * InverseOdd(5u);
  Engine::Random r;
  r.SetState({{1u, s1, 2u, 3u}});
  return r;
}

TEST(Random, TheLowestAndHighestDrawsReachBothEndsOfEveryRange) {
  EXPECT_EQ(GeneratorDrawingNext(0u).Range(3, 6), 3);
  EXPECT_EQ(GeneratorDrawingNext(0xFFFFFFFFu).Range(3, 6), 5);
  EXPECT_EQ(GeneratorDrawingNext(0u).Range(-1.0f, 1.0f), -1.0f);
  EXPECT_EQ(GeneratorDrawingNext(0xFFFFFFFFu).Range(-1.0f, 1.0f), 1.0f);
  EXPECT_EQ(GeneratorDrawingNext(0xFFFFFFFFu).Value(), 1.0f);
  // The widest range neither overflows nor reaches its exclusive end.
  EXPECT_EQ(GeneratorDrawingNext(0u).Range(INT32_MIN, INT32_MAX), INT32_MIN);
  EXPECT_EQ(GeneratorDrawingNext(0xFFFFFFFFu).Range(INT32_MIN, INT32_MAX), INT32_MAX - 1);
}

TEST(Random, RangesStayInsideTheirBoundsAndCoverThemEvenly) {
  Engine::Random r(1);
  constexpr int kDraws = 30000;
  int counts[3] = {};
  float lowest = 1.0f, highest = -1.0f;
  for (int i = 0; i < kDraws; ++i) {
    const int v = r.Range(3, 6);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 6);
    ++counts[v - 3];
    const float f = r.Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
    lowest = std::min(lowest, f);
    highest = std::max(highest, f);
  }
  // Each of the three values a third of the time, to within a few standard deviations.
  for (const int count : counts) EXPECT_NEAR(count, kDraws / 3, 400);
  EXPECT_LT(lowest, -0.999f);
  EXPECT_GT(highest, 0.999f);
  EXPECT_EQ(r.Range(5, 5), 5);  // empty range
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
  int counts[4] = {};
  for (int i = 0; i < 4000; ++i) {
    const int v = r.Next(-2, 2);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 2);
    ++counts[v + 2];
    const double d = r.NextDouble();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
  // Both ends of [-2, 2) come out, as often as the values between them.
  for (const int count : counts) EXPECT_NEAR(count, 1000, 120);
  EXPECT_EQ(r.Next(0), 0);
  EXPECT_EQ(r.Next(5, 5), 5);
  const int widest = r.Next(INT32_MIN, INT32_MAX);
  EXPECT_LT(widest, INT32_MAX);
}

}  // namespace
