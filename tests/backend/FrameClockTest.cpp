/*
 * Drives Backend::FrameClock with hand-picked counter values and frequencies, so the expected
 * deltas follow from plain arithmetic and nothing waits on real time. Each test builds its own
 * clock, whose first Tick only sets the reference for the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "backend/FrameClock.h"

namespace {

using Backend::FrameClock;

TEST(FrameClock, FirstTickIsZeroThenRealDeltas) {
  FrameClock clock(0.1);
  EXPECT_EQ(clock.Tick(1000, 1000), 0.0);
  EXPECT_DOUBLE_EQ(clock.Tick(1016, 1000), 0.016);
  EXPECT_DOUBLE_EQ(clock.Tick(1033, 1000), 0.017);
}

TEST(FrameClock, LongFramesAreClampedAndCounted) {
  struct Case {
    uint64_t Step;
    double Expected;
  };
  // Steps are added to a counter running at 1000 per second: 99 gives 0.099 s, while 5000 is 5 s
  // cut to 0.1.
  const Case cases[] = {{100, 0.1}, {99, 0.099}, {5000, 0.1}, {0, 0.0}};
  FrameClock clock(0.1);
  uint64_t now = 0;
  clock.Tick(now, 1000);
  for (const Case& c : cases) {
    now += c.Step;
    EXPECT_DOUBLE_EQ(clock.Tick(now, 1000), c.Expected) << "step " << c.Step;
  }
  EXPECT_EQ(clock.ClampedFrames(), 1u);  // 100 ms is exactly the clamp, not beyond it
}

TEST(FrameClock, BackwardsClockAndZeroFrequencyGiveNothing) {
  FrameClock clock(0.1);
  clock.Tick(500, 1000);
  EXPECT_EQ(clock.Tick(400, 1000), 0.0);
  // 410 - 400 gives the 10 ms, so the lower reading became the new reference.
  EXPECT_DOUBLE_EQ(clock.Tick(410, 1000), 0.01);
  EXPECT_EQ(clock.Tick(420, 0), 0.0);
}

TEST(FrameClock, RestartDropsTheTimeSpentAway) {
  FrameClock clock(0.1);
  clock.Tick(0, 1000);
  clock.Restart(60000);
  EXPECT_DOUBLE_EQ(clock.Tick(60010, 1000), 0.01);
}

TEST(FrameClock, UnusableClampFallsBackToDefault) {
  for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()})
    EXPECT_EQ(FrameClock(bad).ClampSeconds(), 0.1) << bad;
}

}  // namespace
