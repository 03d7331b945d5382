/*
 * Cycles a pool of eight tokens and checks that, once warmed up, taking and returning them
 * allocates no heap memory.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AllocationCounter.h"
#include "PoolFixture.h"

namespace {

TEST(PoolAllocation, TakingAndReturningAWarmPoolAllocatesNothing) {
  PoolingTest::PoolScene s;
  s.BuildManager({{s.TokenTemplate.get(), 8}});
  std::vector<PoolingTest::Token*> held;
  held.reserve(8);
  const auto cycle = [&] {
    // Eight takes drain the pool exactly. Since 3 and 8 share no factor, the returns below hit
    // each index once: 0, 3, 6, 1, 4, 7, 2, 5.
    for (int i = 0; i < 8; ++i) held.push_back(&s.Manager->Take<PoolingTest::Token>());
    // Back in a different order than taken, so the queue wraps.
    for (size_t i = 0; i < held.size(); ++i) held[(i * 3) % held.size()]->Return();
    held.clear();
  };
  // One uncounted round lets storage that grows on first use reach its size.
  cycle();
  s.Scene.Frame(0.02);

  EngineTest::AllocationCounter counter;
  for (int round = 0; round < 50; ++round) cycle();
  EXPECT_EQ(counter.Count(), 0u);
}

}  // namespace
