/*
 * Checks how a maze crystal stands, grows and turns once SetPoint has placed it over a point.
 * Growth starts at zero scale, overshoots about two thirds of a second in, and settles on the
 * template's scale after one second. The tests that follow this over time run 0.01 s frames so
 * that they can stop close to the peak. Taking a crystal in mid-growth must leave no progress
 * behind for its next use.
 */
#include <gtest/gtest.h>

#include "CrystalFixture.h"
#include "engine/Core/Transform.h"
#include "engine/Physics/Collider.h"

namespace {

using CrystalTest::CrystalScene;
using Mazes::Crystals::MazeCrystal;

void ExpectNear(Engine::Vec3 actual, Engine::Vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(MazeCrystal, StandsOneMetreUpOverItsPointWhateverThePointsHeight) {
  // The crystal is expected at y = 1 for points at 3, 0 and -0.5, so its height is absolute and
  // not an offset from the point.
  for (const float pointHeight : {3.0f, 0.0f, -0.5f}) {
    SCOPED_TRACE(pointHeight);
    CrystalScene s;
    s.Build();
    Engine::GameObject& point = s.Scene.CreateObject("CrystalPoint");
    point.GetTransform().SetPosition({4.0f, pointHeight, -2.0f});
    s.Scene.GetRandom().InitState(42);
    Engine::Random replica(42);

    auto& crystal = s.Pools->Take<MazeCrystal>();
    crystal.SetPoint(point.GetTransform());

    EXPECT_EQ(crystal.Point(), &point.GetTransform());
    ExpectNear(crystal.GetTransform().Position(), {4.0f, 1.0f, -2.0f}, 1e-5f);
    // The replica's first draw gives the yaw, so nothing else may draw from the scene's generator
    // between the seeding and this choice.
    const Engine::Quat yaw = Engine::Math::AngleAxis(replica.Range(0.0f, 359.99f), Engine::kVec3Up);
    EXPECT_LT(Engine::Math::Angle(crystal.GetTransform().Forward(), yaw * Engine::Vec3{0, 0, 1}),
              0.01f);
    EXPECT_EQ(crystal.GetTransform().LocalScale(), Engine::kVec3Zero);
    // Collectable while it is still growing.
    EXPECT_TRUE(crystal.GetComponent<Engine::Collider>()->IsActiveAndEnabled());
    EXPECT_TRUE(crystal.GetComponent<Engine::ParticleSystem>()->IsPlaying());
  }
}

TEST(MazeCrystal, JellyPeaksAtTwoThirdsOfItsDurationAndSettlesOnTheTemplateScale) {
  struct Case {
    Engine::Vec3 TemplateScale;
    Engine::Vec3 Peak;
  };
  // The peak is the template scale times 0.9, 1.2 and 0.9 per axis: (2, 0.5, 2) gives (1.8, 0.6,
  // 1.8).
  for (const Case& c :
       {Case{{1, 1, 1}, {0.9f, 1.2f, 0.9f}}, Case{{2, 0.5f, 2}, {1.8f, 0.6f, 1.8f}}}) {
    CrystalScene s;
    s.FrameSeconds = 0.01;
    s.MazeCrystalScale = c.TemplateScale;
    s.Build();
    Engine::GameObject& point = s.Scene.CreateObject("CrystalPoint");

    auto& crystal = s.Pools->Take<MazeCrystal>();
    crystal.SetPoint(point.GetTransform());
    s.StepSeconds(0.3);
    const Engine::Vec3 growing = crystal.GetTransform().LocalScale();
    EXPECT_GT(growing.y, 0.0f);
    EXPECT_LT(growing.y, c.Peak.y);
    // 30 and 37 frames put the clock at 0.67 s, the frame nearest to two thirds.
    s.StepSeconds(0.37);
    ExpectNear(crystal.GetTransform().LocalScale(), c.Peak, 1e-3f);
    s.StepSeconds(0.33);
    ExpectNear(crystal.GetTransform().LocalScale(), c.TemplateScale, 1e-3f);
    s.StepSeconds(0.5);
    // Exact, not near: by 1.5 s the scale must equal the template's value with no wobble left.
    EXPECT_EQ(crystal.GetTransform().LocalScale(), c.TemplateScale);
  }
}

TEST(MazeCrystal, TakenMidWobbleItGrowsAfreshOnItsNextPoint) {
  CrystalScene s;
  s.FrameSeconds = 0.01;
  s.Build(1);
  Engine::GameObject& point = s.Scene.CreateObject("CrystalPoint");
  auto& crystal = s.Pools->Take<MazeCrystal>();
  crystal.SetPoint(point.GetTransform());
  s.StepSeconds(0.3);
  crystal.Take();
  EXPECT_FALSE(crystal.GetComponent<Engine::Collider>()->Enabled());
  // Time passes in the pool so that growth still running from the first use would have a chance to
  // disturb the second.
  s.StepSeconds(0.2);

  auto& again = s.Pools->Take<MazeCrystal>();
  ASSERT_EQ(&again, &crystal);
  again.SetPoint(point.GetTransform());
  EXPECT_EQ(again.GetTransform().LocalScale(), Engine::kVec3Zero);
  EXPECT_TRUE(again.GetComponent<Engine::Collider>()->Enabled());
  // Had the earlier 0.3 s carried over, the crystal would be past its peak by now.
  s.StepSeconds(0.67);
  ExpectNear(again.GetTransform().LocalScale(), {0.9f, 1.2f, 0.9f}, 1e-3f);
  s.StepSeconds(0.5);
  EXPECT_EQ(again.GetTransform().LocalScale(), Engine::kVec3One);
}

TEST(MazeCrystal, SpinsAboutItsOwnVerticalAxis) {
  CrystalScene s;
  s.FrameSeconds = 0.01;
  s.Build();
  Engine::GameObject& point = s.Scene.CreateObject("CrystalPoint");
  auto& crystal = s.Pools->Take<MazeCrystal>();
  crystal.SetPoint(point.GetTransform());
  const Engine::Vec3 before = crystal.GetTransform().Forward();

  s.StepSeconds(1.0);

  const Engine::Vec3 after = crystal.GetTransform().Forward();
  // The signed angle pins the direction as well as the speed: +10 degrees in one second about the
  // up axis.
  EXPECT_NEAR(Engine::Math::SignedAngle(before, after, Engine::kVec3Up), 10.0f, 0.05f);
  EXPECT_NEAR(after.y, 0.0f, 1e-5f);
  EXPECT_NEAR(crystal.GetTransform().Position().y, 1.0f, 1e-5f);
}

}  // namespace
