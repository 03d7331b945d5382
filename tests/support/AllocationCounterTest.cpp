// The counter every allocation test trusts. A counter that saw nothing would make each
// "allocates nothing after warm-up" check pass whatever the code does.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "tests/support/AllocationCounter.h"

namespace {

// Kept where the optimiser cannot prove them unused, so no new/delete pair is left out.
std::vector<void*> g_kept;

void Keep(void* p) {
  g_kept.push_back(p);
}

TEST(AllocationCounter, CountsEveryKindOfNewOnItsThreadFromItsOwnCreation) {
  g_kept.reserve(16);
  auto* before = new int(1);
  EngineTest::AllocationCounter outer;
  EXPECT_EQ(outer.Count(), 0u);
  auto* one = new int(2);
  Keep(one);
  EXPECT_EQ(outer.Count(), 1u);
  {
    EngineTest::AllocationCounter inner;
    auto* many = new double[8];
    Keep(many);
    struct alignas(64) Wide {
      float Lanes[16];
    };
    auto* wide = new Wide{};
    Keep(wide);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    EXPECT_EQ(inner.Count(), 2u);
    delete wide;
    delete[] many;
  }
  // The inner counter neither reset the outer one nor kept it from seeing what it saw.
  EXPECT_EQ(outer.Count(), 3u);
  // Starting a thread allocates its state here; its thousand allocations are its own.
  std::thread other([] {
    for (int i = 0; i < 1000; ++i) delete new int(i);
  });
  other.join();
  EXPECT_LT(outer.Count(), 3u + 10u);
  g_kept.clear();
  delete one;
  delete before;
}

}  // namespace
