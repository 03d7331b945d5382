// The after-frame step is the game's hottest path: once warm it must not touch the heap.
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "ViewFieldFixture.h"
#include "engine/Jobs/FrameArena.h"
#include "engine/Jobs/Jobs.h"
#include "game/ViewFields/ViewFieldBatch.h"

namespace ViewFieldsTest {
namespace {

TEST(ViewFieldDrawerAllocations, NonePerFrameAfterWarmUp) {
  // One worker keeps every job on this thread, where the counter sees it.
  Engine::Jobs::SetWorkerCount(1);
  ConeScene s;
  s.Wall({0.0f, 1.0f, 4.0f}, {8.0f, 2.0f, 0.3f});
  s.Wall({-1.5f, 1.0f, -1.0f}, {0.3f, 2.0f, 3.0f});
  s.Frames(3);
  auto& arena = s.Scene.System<Engine::FrameArena>();
  auto& batch = s.Scene.System<ViewFields::ViewFieldBatch>();
  for (int i = 0; i < 3; ++i) {
    s.Drawer->LateUpdate();
    batch.Run();
    arena.Reset();
  }
  size_t allocations = 0;
  for (int i = 0; i < 10; ++i) {
    EngineTest::AllocationCounter counter;
    s.Drawer->LateUpdate();
    batch.Run();
    allocations += counter.Count();
    arena.Reset();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(s.Mesh().VertexCount(), 1081u);
  Engine::Jobs::SetWorkerCount(0);
}

}  // namespace
}  // namespace ViewFieldsTest
