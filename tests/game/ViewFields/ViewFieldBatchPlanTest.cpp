// The batch's two choices on figures alone: which way it runs, and which cones each side draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "game/ViewFields/ViewFieldBatchPlan.h"

namespace ViewFieldsTest {
namespace {

using ViewFields::HandOverChoice;
using ViewFields::SplitBySide;

// Runs `runs` batches, each way taking the given time; returns how many were handed over.
int Play(HandOverChoice& choice, int runs, int64_t handedNanos, int64_t inlineNanos) {
  int handed = 0;
  for (int i = 0; i < runs; ++i) {
    const bool favoured = choice.Favoured();
    const bool chosen = choice.Choose();
    EXPECT_EQ(favoured, chosen) << "run " << i;
    handed += chosen ? 1 : 0;
    choice.Record(chosen, chosen ? handedNanos : inlineNanos);
  }
  return handed;
}

TEST(HandOverChoice, TriesBothWaysThenProbesTheSlowerLessOftenOnlyWhileClearlyBehind) {
  struct Case {
    const char* What;
    int64_t Handed, Inlined;
    int ExpectedInline;  // of 1,024 runs after the first 256
  };
  const Case cases[] = {
      {"hand-over well ahead", 35'000, 62'000, 1024 / 256},
      {"close: hand-over a little ahead", 55'000, 62'000, 1024 / 32},
      {"close: inline a little ahead", 62'000, 55'000, 1024 - 1024 / 32},
      {"inline well ahead", 62'000, 35'000, 1024 - 1024 / 256},
  };
  for (const Case& c : cases) {
    HandOverChoice choice;
    EXPECT_TRUE(choice.Choose()) << c.What;  // neither measured: hand over first
    choice.Record(true, c.Handed);
    EXPECT_FALSE(choice.Choose()) << c.What;  // then run here once
    choice.Record(false, c.Inlined);
    Play(choice, 254, c.Handed, c.Inlined);
    const int handed = Play(choice, 1024, c.Handed, c.Inlined);
    EXPECT_EQ(1024 - handed, c.ExpectedInline) << c.What;
  }
}

TEST(HandOverChoice, ASlowFirstHandOverDoesNotShutItOut) {
  HandOverChoice choice;
  choice.Record(choice.Choose(), 900'000);  // workers asleep, caches cold
  for (int i = 0; i < 200; ++i) {
    const bool chosen = choice.Choose();
    choice.Record(chosen, chosen ? 35'000 : 62'000);
  }
  // By now its second try has replaced the first, and the hand-over is clearly ahead: the other
  // way is tried only every 256.
  EXPECT_EQ(Play(choice, 1024, 35'000, 62'000), 1024 - 1024 / 256);
}

TEST(HandOverChoice, FollowsAMachineThatChanges) {
  HandOverChoice choice;
  Play(choice, 512, 35'000, 62'000);
  // The workers' cores get busy: the hand-over is seen slower on its own runs at once.
  Play(choice, 64, 90'000, 62'000);
  const int handed = Play(choice, 256, 90'000, 62'000);
  EXPECT_GE(handed, 1) << "still tried";
  EXPECT_LE(handed, 256 / 32) << "but mostly run here";
}

double FrontCost(const std::vector<double>& costs, const std::vector<uint8_t>& back) {
  double front = 0.0;
  for (size_t i = 0; i < costs.size(); ++i)
    if (!back[i]) front += costs[i];
  return front;
}

TEST(SplitBySide, BalancesCostsOrLeavesTheSidesAlone) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* What;
    std::vector<double> Costs;
    std::vector<uint8_t> Back;
    double Share;
    bool Changes;
    std::vector<uint8_t> Expected;  // empty: only the balance is checked
  };
  const std::vector<Case> cases = {
      // The queue's halves are 27 against 31; {11, 9, 9} against the rest is even.
      {"six cones, split by queue order",
       {9, 9, 9, 10, 10, 11},
       {0, 0, 0, 1, 1, 1},
       0.5,
       true,
       {0, 0, 1, 1, 1, 0}},
      {"balanced", {9, 9, 9, 10, 10, 11}, {0, 0, 1, 1, 1, 0}, 0.5, false, {0, 0, 1, 1, 1, 0}},
      // 27.8 against 28.5: a better split (28.1) gains less than the margin.
      {"within the margin",
       {9.1, 9.2, 9.5, 9.6, 9.3, 9.6},
       {0, 0, 0, 1, 1, 1},
       0.5,
       false,
       {0, 0, 0, 1, 1, 1}},
      {"all on one side at first", {5, 5, 5, 5}, {0, 0, 0, 0}, 0.5, true, {}},
      {"unmeasured cones count as the mean", {10, 0, nan, -1}, {0, 0, 0, 0}, 0.5, true, {}},
      {"a third for the main thread", {4, 4, 4, 4, 4, 4}, {0, 0, 0, 0, 1, 1}, 1.0 / 3.0, true, {}},
      {"one giant cone: nothing better", {100, 1, 1, 1}, {0, 1, 1, 1}, 0.5, false, {0, 1, 1, 1}},
      {"nothing measured", {0, 0, 0}, {0, 0, 1}, 0.5, false, {0, 0, 1}},
      {"a single cone", {10}, {0}, 0.5, false, {0}},
      {"no share", {1, 2}, {0, 0}, 0.0, false, {0, 0}},
      {"no share at all", {1, 2}, {0, 0}, nan, false, {0, 0}},
      {"the whole share", {1, 2}, {0, 0}, 1.0, false, {0, 0}},
      {"an infinite cost", {1, std::numeric_limits<double>::infinity()}, {0, 0}, 0.5, true, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> back = c.Back;
    EXPECT_EQ(SplitBySide(c.Costs, back, c.Share), c.Changes) << c.What;
    if (!c.Expected.empty()) {
      EXPECT_EQ(back, c.Expected) << c.What;
    }
    if (!c.Changes) continue;
    // Measured costs only: the unmeasured counted as the mean of the others.
    std::vector<double> costs = c.Costs;
    double sum = 0.0;
    int measured = 0;
    for (double v : costs) {
      if (!(std::isfinite(v) && v > 0.0)) continue;
      sum += v;
      ++measured;
    }
    for (double& v : costs)
      if (!(std::isfinite(v) && v > 0.0)) v = sum / measured;
    double total = 0.0;
    double least = std::numeric_limits<double>::infinity();
    for (double v : costs) {
      total += v;
      least = std::min(least, v);
    }
    EXPECT_LE(std::abs(FrontCost(costs, back) - c.Share * total), least / 2.0 + 1e-9) << c.What;
  }
  std::vector<uint8_t> shorter{0};
  EXPECT_FALSE(SplitBySide(std::vector<double>{1, 2}, shorter, 0.5)) << "sizes differ";
  std::vector<double> many(65, 1.0);
  std::vector<uint8_t> manySides(65, 0);
  EXPECT_FALSE(SplitBySide(many, manySides, 0.5)) << "more cones than it splits";
}

// Whatever the costs, no single cone on the fuller side could be moved to bring the front nearer
// its due, and a split is never worse than the sides it was given.
TEST(SplitBySide, NoSingleMoveImprovesTheResultOnRandomCosts) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> cost(1.0, 20.0);
  std::uniform_int_distribution<int> count(2, 12), side(0, 1), threads(2, 4);
  for (int round = 0; round < 500; ++round) {
    const size_t n = size_t(count(rng));
    std::vector<double> costs(n);
    std::vector<uint8_t> back(n);
    for (size_t i = 0; i < n; ++i) {
      costs[i] = cost(rng);
      back[i] = uint8_t(side(rng));
    }
    const double share = 1.0 / threads(rng);
    double total = 0.0;
    for (double v : costs) total += v;
    const double due = share * total;
    const double before = std::abs(FrontCost(costs, back) - due);
    const bool changed = SplitBySide(costs, back, share);
    const double after = std::abs(FrontCost(costs, back) - due);
    const std::string what = "round " + std::to_string(round);
    if (!changed) {
      EXPECT_DOUBLE_EQ(after, before) << what;
      continue;
    }
    EXPECT_LT(after + 0.01 * total, before + 1e-9) << what;
    for (size_t i = 0; i < n; ++i) {
      const double front = FrontCost(costs, back);
      const double moved = back[i] ? front + costs[i] : front - costs[i];
      EXPECT_GE(std::abs(moved - due) + 1e-9, after) << what << ", cone " << i;
    }
  }
}

}  // namespace
}  // namespace ViewFieldsTest
