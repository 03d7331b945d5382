// The crowd update runs every frame: after warm-up it must not touch the heap.
#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/engine/Navigation/NavTestScene.h"

namespace {
std::atomic<long> g_news{0};
}  // namespace

// Out of line, so that the optimiser does not pair this malloc with a free it cannot see.
[[gnu::noinline]] void* operator new(std::size_t size) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace Engine::NavTest {
namespace {

using CrowdAllocationTest = NavScene;

TEST_F(CrowdAllocationTest, UpdateAllocatesNothingAfterWarmUp) {
  ASSERT_TRUE(Build());
  NavMeshAgent& walker = AddAgent("Walker", Vec3(0.0f, 0.0f, -5.0f));
  NavMeshAgent& other = AddAgent("Other", Vec3(0.0f, 0.0f, 5.0f));
  AddAgent("Idle", Vec3(-6.0f, 0.0f, -6.0f)).SetStoppingDistance(1.0f);
  ASSERT_TRUE(walker.SetDestination(Vec3(0.0f, 0.0f, 5.0f)));
  ASSERT_TRUE(other.SetDestination(Vec3(0.0f, 0.0f, -5.0f)));
  for (int i = 0; i < 10; ++i) Nav().UpdateCrowd(0.02f);

  const long before = g_news.load();
  for (int i = 0; i < 200; ++i) {
    Nav().UpdateCrowd(0.02f);
    walker.Move(Vec3(0.0f));
    (void)walker.RemainingDistance();
  }
  other.GetTransform().SetPosition(Vec3(5.0f, 0.0f, -5.0f));  // an outside move, followed
  Nav().UpdateCrowd(0.5f);
  EXPECT_EQ(g_news.load() - before, 0);
  EXPECT_TRUE(walker.HasPath());
}

}  // namespace
}  // namespace Engine::NavTest
