// The crowd update runs every frame: after warm-up it must not touch the heap.
#include "AllocationCounter.h"
#include "tests/engine/Navigation/NavTestScene.h"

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

  const EngineTest::AllocationCounter allocations;
  for (int i = 0; i < 200; ++i) {
    Nav().UpdateCrowd(0.02f);
    walker.Move(Vec3(0.0f));
    (void)walker.RemainingDistance();
  }
  other.GetTransform().SetPosition(Vec3(5.0f, 0.0f, -5.0f));  // an outside move, followed
  Nav().UpdateCrowd(0.5f);
  EXPECT_EQ(allocations.Count(), 0u);
  EXPECT_TRUE(walker.HasPath());
}

}  // namespace
}  // namespace Engine::NavTest
