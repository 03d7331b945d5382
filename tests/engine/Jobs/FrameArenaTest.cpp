/*
 * Tests the scratch memory a scene lends out for one frame: buffers come zeroed and aligned, the
 * end of the frame takes them all back, and the next frame gets the same memory again. Pointers
 * are compared to prove reuse, and an allocation counter shows that repeated frames settle without
 * touching the heap. Marks, rewinds and requests too large to serve are covered as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "engine/Core/Scene.h"
#include "engine/Jobs/FrameArena.h"
#include "engine/Jobs/Jobs.h"
#include "tests/support/AllocationCounter.h"

namespace Engine {
namespace {

// Has a stricter alignment than the other element types used here, so the arena has to pad in
// front of it.
struct alignas(32) Wide {
  float Lanes[8];
};

bool AllZero(std::span<const int> values) {
  return std::all_of(values.begin(), values.end(), [](int v) { return v == 0; });
}

TEST(FrameArena, BuffersAreZeroFilledAlignedAndReusedAfterReset) {
  Scene scene;
  FrameArena& arena = scene.System<FrameArena>();
  std::span<int> first = arena.Allocate<int>(1000);
  ASSERT_EQ(first.size(), 1000u);
  EXPECT_TRUE(AllZero(first));
  // Dirties the memory, so that the zero check after the reset proves the arena clears what it
  // hands out again.
  std::fill(first.begin(), first.end(), -1);

  // Three chars leave the next free byte at an odd address, so the Wide buffer after them is
  // aligned only if the arena skips ahead. The later comparison with the end of this buffer shows
  // that the two don't overlap.
  std::span<char> odd = arena.Allocate<char>(3);
  std::span<Wide> wide = arena.Allocate<Wide>(5);
  std::span<double> doubles = arena.Allocate<double>(7);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.data()) % 32, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(doubles.data()) % alignof(double), 0u);
  EXPECT_GE(reinterpret_cast<const char*>(wide.data()), odd.data() + odd.size());
  EXPECT_EQ(wide[4].Lanes[7], 0.0f);

  arena.Reset();
  EXPECT_EQ(arena.BytesInUse(), 0u);
  std::span<int> again = arena.Allocate<int>(1000);
  EXPECT_EQ(again.data(), first.data());  // same memory, no new chunk
  EXPECT_TRUE(AllZero(again));
}

TEST(FrameArena, SceneResetsItAtTheEndOfEveryFrame) {
  Scene scene;
  FrameArena& arena = scene.System<FrameArena>();
  std::span<int> frameOne = arena.Allocate<int>(16);
  // Leaves a mark in the buffer: the same element must read 0 when the same address comes back in
  // the next frame.
  frameOne[3] = 99;
  EXPECT_GT(arena.BytesInUse(), 0u);
  scene.Frame(1.0 / 60.0);
  EXPECT_EQ(arena.BytesInUse(), 0u);
  std::span<int> frameTwo = arena.Allocate<int>(16);
  EXPECT_EQ(frameTwo.data(), frameOne.data());
  EXPECT_EQ(frameTwo[3], 0);
}

TEST(FrameArena, GrowsByChunksThenSettlesIntoOneWithNoAllocationPerFrame) {
  Scene scene;
  FrameArena& arena = scene.System<FrameArena>();
  // A frame of a few small buffers and one larger than a chunk, handed to a job like the
  // physics batches do.
  auto frame = [&] {
    for (int k = 0; k < 4; ++k) arena.Allocate<float>(1080);
    // Ten ints more than a default chunk holds, so this request can't fit into one of that size.
    std::span<int> big = arena.Allocate<int>(FrameArena::kDefaultChunkBytes / sizeof(int) + 10);
    // The lambda copies the span, not the elements, so the job writes straight into arena memory.
    // It must be completed before scene.Frame below, which takes that memory back.
    Jobs::ScheduleParallelFor(big.size(), 256, [big](size_t i) { big[i] += 1; }).Complete();
    EXPECT_TRUE(std::all_of(big.begin(), big.end(), [](int v) { return v == 1; }));
    scene.Frame(1.0 / 60.0);
  };
  frame();
  EXPECT_EQ(arena.ChunkCount(), 1u);  // the chunks of the first frame were merged at its end
  const size_t capacity = arena.Capacity();
  // One more frame runs before counting starts, so the counter sees only frames after the chunks
  // were merged.
  frame();
  EngineTest::AllocationCounter counter;
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(counter.Count(), 0u);
  EXPECT_EQ(arena.Capacity(), capacity);
  EXPECT_EQ(arena.ChunkCount(), 1u);
}

TEST(FrameArena, RewindGivesBackWhatWasTakenSinceTheMarkAndIgnoresAStaleMarker) {
  Scene scene;
  auto& arena = scene.System<FrameArena>();
  (void)arena.Allocate<int>(10);
  // Taken with ten ints already in use, so the rewind has to stop at this position and not at the
  // start of the arena.
  const auto mark = arena.Mark();
  const size_t inUse = arena.BytesInUse();
  const std::span<float> first = arena.Allocate<float>(1000);
  // A request larger than the chunk forces a second chunk; the rewind must leave it too.
  (void)arena.Allocate<std::byte>(FrameArena::kDefaultChunkBytes * 2);
  arena.Rewind(mark);
  EXPECT_EQ(arena.BytesInUse(), inUse);
  const std::span<float> again = arena.Allocate<float>(1000);
  EXPECT_EQ(again.data(), first.data());
  for (float f : again) ASSERT_EQ(f, 0.0f);
  arena.Rewind(mark);
  arena.Rewind(arena.Mark());  // a marker at the present position changes nothing
  EXPECT_EQ(arena.BytesInUse(), inUse);

  arena.Reset();
  const auto late = arena.Mark();
  // The mark stands after ten ints while the arena is now empty. Following it would move the
  // position forward and claim bytes nobody allocated, so both the use and the offset must stay as
  // they are.
  arena.Rewind(mark);  // taken before the reset: lies past the present position
  EXPECT_EQ(arena.BytesInUse(), 0u);
  EXPECT_EQ(arena.Mark().Offset, late.Offset);
}

TEST(FrameArena, ZeroCountIsEmptyAndOversizedRequestsThrowBeforeTouchingMemory) {
  Scene scene;
  FrameArena& arena = scene.System<FrameArena>();
  EXPECT_TRUE(arena.Allocate<int>(0).empty());
  EXPECT_EQ(arena.BytesInUse(), 0u);
  // A quarter of the largest size_t times eight bytes per double no longer fits into size_t, so
  // the size calculation itself would wrap around.
  EXPECT_THROW(arena.Allocate<double>(std::numeric_limits<size_t>::max() / 4), std::length_error);
  // Here the byte count does fit, but leaves no room for adding a position or padding to it.
  EXPECT_THROW(arena.Allocate<char>(std::numeric_limits<size_t>::max()), std::length_error);
  EXPECT_EQ(arena.BytesInUse(), 0u);
  // The refused requests leave the arena usable: an ordinary one still succeeds.
  EXPECT_EQ(arena.Allocate<int>(4).size(), 4u);
}

}  // namespace
}  // namespace Engine
