// After warm-up the physics step (moves, pushes, trigger pairs and their notices) and raycast
// batches touch the heap not at all.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AllocationCounter.h"
#include "engine/Core/Scene.h"
#include "engine/Physics/BoxCollider.h"
#include "engine/Physics/PhysicsWorld.h"
#include "engine/Physics/RaycastCommand.h"
#include "engine/Physics/Rigidbody.h"
#include "engine/Physics/SphereCollider.h"

namespace {

using Engine::Vec3;

class Counter : public Engine::Component {
 public:
  int Enters = 0;
  int Exits = 0;
  void OnTriggerEnter(Engine::Collider&) override { ++Enters; }
  void OnTriggerExit(Engine::Collider&) override { ++Exits; }
};

// Walks in a circle through a row of crystals.
class Walker : public Engine::Component {
 public:
  float Phase = 0.0f;
  void FixedUpdate() override {
    Phase += 0.05f;
    GetTransform().SetPosition(
        Vec3(10.0f + 8.0f * std::cos(Phase), 1.0f, 10.0f + 8.0f * std::sin(Phase)));
  }
};

TEST(PhysicsAllocation, WarmStepsAndBatchesAllocateNothing) {
  Engine::Scene scene;
  auto& world = scene.System<Engine::PhysicsWorld>();
  for (int i = 0; i < 40; ++i) {
    auto& go = scene.CreateObject("wall");
    go.GetTransform().SetPosition(Vec3(float(i % 10) * 2.5f, 1.0f, float(i / 10) * 6.0f));
    go.AddComponent<Engine::BoxCollider>().SetSize({2.0f, 2.0f, 0.3f});
  }
  for (int i = 0; i < 30; ++i) {
    auto& go = scene.CreateObject("crystal");
    const float a = float(i) * 0.2094f;
    go.GetTransform().SetPosition(
        Vec3(10.0f + 8.0f * std::cos(a), 1.0f, 10.0f + 8.0f * std::sin(a)));
    auto& s = go.AddComponent<Engine::SphereCollider>();
    s.SetRadius(0.3f);
    s.SetTrigger(true);
  }
  Counter* counter = nullptr;
  for (int i = 0; i < 4; ++i) {
    auto& go = scene.CreateObject("walker");
    go.AddComponent<Engine::Rigidbody>().SetKinematic(true);
    go.AddComponent<Engine::SphereCollider>().SetTrigger(true);
    counter = &go.AddComponent<Counter>();
    go.AddComponent<Walker>().Phase = float(i) * 1.5f;
  }
  auto& drop = scene.CreateObject("drop");
  drop.GetTransform().SetPosition({1, 1, -3});
  drop.AddComponent<Engine::Rigidbody>().SetVelocity({0, 0, 4});  // flies into a wall
  drop.AddComponent<Engine::SphereCollider>().SetRadius(0.2f);

  std::vector<Engine::RaycastCommand> cmds;
  for (int i = 0; i < 1080; ++i) {
    const float a = float(i) * 0.0058f;
    cmds.emplace_back(Vec3(10, 1, 10), Vec3(std::sin(a), 0, std::cos(a)), i < 180 ? 12.0f : 2.5f,
                      Engine::LayerSet::All());
  }
  std::vector<Engine::RaycastHit> results(cmds.size());
  std::vector<Engine::Collider*> found;
  found.reserve(256);

  auto frame = [&] {
    scene.Frame(0.02);
    world.RaycastBatch(cmds, results);
    world.OverlapSphere({10, 1, 10}, 10.0f, found);
  };
  for (int i = 0; i < 200; ++i) frame();
  const int entersBefore = counter->Enters;
  EngineTest::AllocationCounter allocations;
  for (int i = 0; i < 200; ++i) frame();
  EXPECT_EQ(allocations.Count(), 0u);
  EXPECT_GT(counter->Enters, entersBefore);  // the steps measured did deliver notices
  EXPECT_GT(counter->Exits, 0);
}

// A level builds its pick-ups switched off and brings them on as play needs them: the world
// makes room for them when the level has loaded, not when the first comes on mid-frame.
TEST(PhysicsAllocation, PooledCollidersComingOnInPlayAllocateNothing) {
  Engine::Scene scene;
  auto& world = scene.System<Engine::PhysicsWorld>();
  std::vector<Engine::GameObject*> pooled;
  scene.SetBuilder([&](Engine::Scene& s) {
    pooled.clear();
    for (int i = 0; i < 4; ++i) {
      auto& go = s.CreateObject("wall");
      go.GetTransform().SetPosition(Vec3(float(i % 2) * 40.0f, 1.0f, float(i / 2) * 40.0f));
      go.AddComponent<Engine::BoxCollider>().SetSize({2.0f, 2.0f, 0.3f});
    }
    auto& pool = s.CreateObject("pool");
    pool.SetActive(false);
    for (int i = 0; i < 300; ++i) {
      auto& go = s.CreateObject("crystal", &pool.GetTransform());
      // One to a cell of the walls' grid, as a maze's pick-up points are laid out.
      go.GetTransform().SetPosition(
          Vec3(float(i % 20) * 2.0f + 1.0f, 1.0f, float(i / 20) * 2.0f + 1.0f));
      go.SetActive(false);
      // Some are thrown rather than placed: those carry a body.
      if (i % 10 == 0) go.AddComponent<Engine::Rigidbody>().SetKinematic(true);
      auto& sphere = go.AddComponent<Engine::SphereCollider>();
      sphere.SetRadius(0.3f);
      sphere.SetTrigger(true);
      pooled.push_back(&go);
    }
    pool.SetActive(true);
  });
  scene.Load();
  for (int i = 0; i < 10; ++i) scene.Frame(0.02);
  ASSERT_EQ(world.ColliderCount(), 4u);

  EngineTest::AllocationCounter allocations;
  for (Engine::GameObject* go : pooled) {
    go->SetActive(true);
    scene.Frame(0.02);
  }
  EXPECT_EQ(allocations.Count(), 0u);
  EXPECT_EQ(world.ColliderCount(), 304u);
  EXPECT_EQ(world.MovingColliderCount(), 30u);
}

}  // namespace
