#include <gtest/gtest.h>

#include <functional>

#include "CrystalFixture.h"
#include "engine/Physics/Collider.h"

namespace {

using CrystalTest::CrystalScene;
using Mazes::Crystals::Crystal;
using Mazes::Crystals::DropCrystal;
using Mazes::Crystals::MazeCrystal;

struct Seen {
  int calls = 0;
  Engine::Vec3 position{0.0f};
  Engine::Vec3 positionOfCrystal{0.0f};
  bool active = false;
  bool idle = true;
  bool colliderEnabled = false;
  bool sparkling = true;
};

// Takes a crystal that `place` put somewhere in the maze and reports what a Taken subscriber
// saw, checking that the crystal is back in its pool afterwards.
Seen TakeAndWatch(CrystalScene& s, Crystal& crystal) {
  Seen seen;
  const auto token = crystal.Taken.SubscribeFn([&](Engine::Vec3 position, Crystal& taken) {
    ++seen.calls;
    seen.position = position;
    seen.positionOfCrystal = taken.GetTransform().Position();
    seen.active = taken.GetGameObject().ActiveInHierarchy();
    seen.idle = taken.IsIdle();
    seen.colliderEnabled = taken.GetComponent<Engine::Collider>()->Enabled();
    seen.sparkling = taken.GetComponent<Engine::ParticleSystem>()->IsPlaying();
  });
  crystal.Take();
  crystal.Taken.UnsubscribeFn(token);

  EXPECT_TRUE(crystal.IsIdle());
  EXPECT_FALSE(crystal.GetGameObject().ActiveSelf());
  EXPECT_EQ(crystal.GetTransform().Parent(), &s.poolNode->GetTransform());
  EXPECT_EQ(crystal.GetTransform().LocalPosition(), Engine::kVec3Zero);
  return seen;
}

TEST(CrystalTaken, AMazeCrystalReportsItselfActiveInPlaceWithItsColliderOff) {
  CrystalScene s;
  s.Build();
  Engine::GameObject& point = s.scene.CreateObject("CrystalPoint");
  point.GetTransform().SetPosition({-3.0f, 0.0f, 8.0f});
  auto& crystal = s.pools->Take<MazeCrystal>();
  crystal.SetPoint(point.GetTransform());
  s.Step(10);

  const Seen seen = TakeAndWatch(s, crystal);

  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.position, Engine::Vec3(-3.0f, 1.0f, 8.0f));
  EXPECT_EQ(seen.positionOfCrystal, seen.position);
  EXPECT_TRUE(seen.active);
  EXPECT_FALSE(seen.idle);
  EXPECT_FALSE(seen.colliderEnabled);
  EXPECT_FALSE(seen.sparkling);
  // The point stays known, so the crystal field can free it.
  EXPECT_EQ(crystal.Point(), &point.GetTransform());
}

TEST(CrystalTaken, ALandedDropCrystalReportsItselfActiveInPlaceWithItsColliderOn) {
  CrystalScene s;
  s.Build();
  auto& crystal = s.pools->Take<DropCrystal>();
  crystal.Init({2.0f, 0.0f, 2.0f}, 0.5f, CrystalTest::HeightCurve());
  s.Step(30);
  ASSERT_FALSE(crystal.IsFlying());
  const Engine::Vec3 landed = crystal.GetTransform().Position();

  const Seen seen = TakeAndWatch(s, crystal);

  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.position, landed);
  EXPECT_TRUE(seen.active);
  EXPECT_FALSE(seen.idle);
  EXPECT_TRUE(seen.colliderEnabled);
  EXPECT_FALSE(seen.sparkling);
}

}  // namespace
