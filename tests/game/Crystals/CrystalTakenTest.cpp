/*
 * Checks what a Taken subscriber can observe at the moment a crystal is collected. TakeAndWatch
 * subscribes, calls Take, records the crystal's state from inside the callback, and then confirms
 * that the crystal has gone back to the pool. The two tests place a maze crystal and a landed drop
 * crystal; the expected states differ in whether the collider is still enabled.
 */
#include <gtest/gtest.h>

#include <functional>

#include "CrystalFixture.h"
#include "engine/Physics/Collider.h"

namespace {

using CrystalTest::CrystalScene;
using Mazes::Crystals::Crystal;
using Mazes::Crystals::DropCrystal;
using Mazes::Crystals::MazeCrystal;

// Active, Idle and Sparkling start opposite to what both tests expect, so a callback that didn't
// run can't satisfy them.
struct Seen {
  int Calls = 0;
  Engine::Vec3 Position{0.0f};
  Engine::Vec3 PositionOfCrystal{0.0f};
  bool Active = false;
  bool Idle = true;
  bool ColliderEnabled = false;
  bool Sparkling = true;
};

// Takes a crystal that `place` put somewhere in the maze and reports what a Taken subscriber
// saw, checking that the crystal is back in its pool afterwards.
Seen TakeAndWatch(CrystalScene& s, Crystal& crystal) {
  Seen seen;
  const auto token = crystal.Taken.SubscribeFn([&](Engine::Vec3 position, Crystal& taken) {
    ++seen.Calls;
    seen.Position = position;
    seen.PositionOfCrystal = taken.GetTransform().Position();
    seen.Active = taken.GetGameObject().ActiveInHierarchy();
    seen.Idle = taken.IsIdle();
    seen.ColliderEnabled = taken.GetComponent<Engine::Collider>()->Enabled();
    seen.Sparkling = taken.GetComponent<Engine::ParticleSystem>()->IsPlaying();
  });
  crystal.Take();
  // The callback holds a reference to the local seen, and the pooled crystal outlives this
  // function, so it must be unsubscribed before returning.
  crystal.Taken.UnsubscribeFn(token);

  EXPECT_TRUE(crystal.IsIdle());
  EXPECT_FALSE(crystal.GetGameObject().ActiveSelf());
  EXPECT_EQ(crystal.GetTransform().Parent(), &s.PoolNode->GetTransform());
  EXPECT_EQ(crystal.GetTransform().LocalPosition(), Engine::kVec3Zero);
  return seen;
}

TEST(CrystalTaken, AMazeCrystalReportsItselfActiveInPlaceWithItsColliderOff) {
  CrystalScene s;
  s.Build();
  Engine::GameObject& point = s.Scene.CreateObject("CrystalPoint");
  point.GetTransform().SetPosition({-3.0f, 0.0f, 8.0f});
  auto& crystal = s.Pools->Take<MazeCrystal>();
  crystal.SetPoint(point.GetTransform());
  // Ten frames are 0.2 s, so the crystal is taken while it is still growing.
  s.Step(10);

  const Seen seen = TakeAndWatch(s, crystal);

  EXPECT_EQ(seen.Calls, 1);
  EXPECT_EQ(seen.Position, Engine::Vec3(-3.0f, 1.0f, 8.0f));
  EXPECT_EQ(seen.PositionOfCrystal, seen.Position);
  EXPECT_TRUE(seen.Active);
  EXPECT_FALSE(seen.Idle);
  EXPECT_FALSE(seen.ColliderEnabled);
  EXPECT_FALSE(seen.Sparkling);
  // The point stays known, so the crystal field can free it.
  EXPECT_EQ(crystal.Point(), &point.GetTransform());
}

TEST(CrystalTaken, ALandedDropCrystalReportsItselfActiveInPlaceWithItsColliderOn) {
  CrystalScene s;
  s.Build();
  auto& crystal = s.Pools->Take<DropCrystal>();
  crystal.Init({2.0f, 0.0f, 2.0f}, 0.5f, CrystalTest::HeightCurve());
  // A 0.5 s flight lands on the 25th step; 30 leaves a margin.
  s.Step(30);
  ASSERT_FALSE(crystal.IsFlying());
  // Read before the take, which resets the crystal's position under the pool node.
  const Engine::Vec3 landed = crystal.GetTransform().Position();

  const Seen seen = TakeAndWatch(s, crystal);

  EXPECT_EQ(seen.Calls, 1);
  EXPECT_EQ(seen.Position, landed);
  EXPECT_TRUE(seen.Active);
  EXPECT_FALSE(seen.Idle);
  EXPECT_TRUE(seen.ColliderEnabled);
  EXPECT_FALSE(seen.Sparkling);
}

}  // namespace
