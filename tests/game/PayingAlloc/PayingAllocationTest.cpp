#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "tests/game/Paying/PayingLoop.h"

namespace {

// Pools exist so that play costs no creation: once the first seconds have grown every list to
// its working size, collecting, stacking, paying, dropping and the crystal field's replacements
// make no heap allocation.
TEST(PayingAllocation, ABusyMazeMakesNoAllocationAfterWarmUp) {
  PayingTest::PayingLoop loop;
  loop.Build();
  // Slots on the back are made, and first hold a crystal, the first time a back grows that deep.
  // A random walk of pick-ups and drops reaches a new deepest back now and then, so the warm-up
  // starts every racer with a back deeper than play reaches here.
  for (PayingTest::Racer* racer : loop.racers) loop.s.Give(*racer, 40);
  for (int i = 0; i < 64 * 30; ++i) loop.Frame();
  const int paidBefore = loop.PaidTotal();

  size_t allocations = 0;
  {
    EngineTest::AllocationCounter counter;
    for (int i = 0; i < 64 * 20; ++i) loop.Frame();
    allocations = counter.Count();
  }
  EXPECT_EQ(allocations, 0u);
  // The window did real work: crystals were picked up and paid in it.
  EXPECT_GT(loop.PaidTotal(), paidBefore);
}

}  // namespace
