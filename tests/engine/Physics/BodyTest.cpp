/*
 * Steps small scenes and checks where sphere bodies end up: moved by velocity and gravity, pushed
 * out of boxes, or left alone. Each test builds its own PhysicsScene, adds spheres mostly through
 * Flying, calls Step and then reads the transform, velocity or world queries. One step lasts 0.02
 * s, which the expected positions and velocities rely on.
 */
#include <gtest/gtest.h>

#include <limits>

#include "PhysicsFixture.h"

namespace {

using Engine::Vec3;
using PhysicsTest::PhysicsScene;

// The references point at components held by the scene's object, so a Drop is usable only while
// that object and both components exist.
struct Drop {
  Engine::Rigidbody& Body;
  Engine::SphereCollider& Sphere;
};

// Gravity is left as a new body has it, which is off: the first test expects the height to stay at
// 5 until SetUseGravity(true).
Drop Flying(PhysicsScene& s, Vec3 position, Vec3 velocity, float radius = 0.25f) {
  Engine::GameObject& go = s.Object("drop", position);
  auto& body = go.AddComponent<Engine::Rigidbody>();
  body.SetVelocity(velocity);
  auto& sphere = go.AddComponent<Engine::SphereCollider>();
  sphere.SetRadius(radius);
  return {body, sphere};
}

void ExpectVec(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Bodies, DynamicBodiesMoveByVelocityAndGravityOnlyWhenAsked) {
  PhysicsScene s;
  auto drop = Flying(s, {0, 5, 0}, {1, 0, 2});
  // Ten steps make 0.2 s, so the velocity (1, 0, 2) moves the body by (0.2, 0, 0.4).
  s.Step(10);
  ExpectVec(drop.Body.GetTransform().Position(), {0.2f, 5, 0.4f});
  drop.Body.SetKinematic(true);
  s.Step(10);
  ExpectVec(drop.Body.GetTransform().Position(), {0.2f, 5, 0.4f});
  drop.Body.SetKinematic(false);
  // Clearing the old velocity leaves gravity as the sole source of the speed checked after one
  // step, about -0.196.
  drop.Body.SetVelocity({0, 0, 0});
  drop.Body.SetUseGravity(true);
  s.Step();
  EXPECT_NEAR(drop.Body.Velocity().y, -9.81f * 0.02f, 1e-4f);
  // The new speed must move the body within the same step; moving by the old speed of zero would
  // leave the height at exactly 5.
  EXPECT_LT(drop.Body.GetTransform().Position().y, 5.0f);
}

TEST(Bodies, NonFiniteVelocityIsRefused) {
  PhysicsScene s;
  auto drop = Flying(s, {0, 0, 0}, {1, 0, 0});
  drop.Body.SetVelocity({std::numeric_limits<float>::quiet_NaN(), 0, 0});
  EXPECT_EQ(drop.Body.Velocity(), Vec3(1, 0, 0));
}

struct PushCase {
  const char* Name;
  Vec3 Start;
  Vec3 Velocity;
  Vec3 Expected;        // where the sphere ends after one step
  Vec3 ExpectVelocity;  // the part into the wall is gone
};

class PushOut : public ::testing::TestWithParam<PushCase> {};

// The step moves the sphere first and then resolves the overlap. In "slide", x goes from 1.3 to
// 1.2 and is pushed back to 1.25, while z still advances by 3 * 0.02 = 0.06.
TEST_P(PushOut, SolidSphereLeavesSolidBoxBySmallestTranslation) {
  const PushCase& c = GetParam();
  PhysicsScene s;
  s.Box("wall", {0, 1, 0}, {2, 2, 2});             // x, z in [-1, 1], y in [0, 2]
  s.Box("rotated", {10, 1, 0}, {2, 2, 2}, 45.0f);  // a diamond on x/z
  auto drop = Flying(s, c.Start, c.Velocity);
  s.Step();
  ExpectVec(drop.Body.GetTransform().Position(), c.Expected);
  ExpectVec(drop.Body.Velocity(), c.ExpectVelocity);
}

// Each component of a unit vector along the x/z diagonal, so (kH, 0, kH) has length 1.
const float kH = std::sqrt(0.5f);

INSTANTIATE_TEST_SUITE_P(
    Cases, PushOut,
    ::testing::Values(
        // Moves 0.1 into the +x face: back to touching it.
        PushCase{"face", {1.3f, 1, 0}, {-5, 0, 0}, {1.25f, 1, 0}, {0, 0, 0}},
        // Sliding along the wall keeps the tangential part.
        PushCase{"slide", {1.3f, 1, 0}, {-5, 0, 3}, {1.25f, 1, 0.06f}, {0, 0, 3}},
        // Centre inside, nearest the top face: out through the top.
        PushCase{"centre_inside", {0.2f, 1.8f, 0.1f}, {0, 0, 0}, {0.2f, 2.25f, 0.1f}, {0, 0, 0}},
        // Near a corner on x/z: pushed along the diagonal.
        PushCase{
            "corner", {1.1f, 1, 1.1f}, {0, 0, 0}, {1 + 0.25f * kH, 1, 1 + 0.25f * kH}, {0, 0, 0}},
        // Just off the diamond's +x/+z face: out along that face's normal (kH, 0, kH).
        PushCase{"rotated_face",
                 {11.5f, 1, 0.2f},
                 {0, 0, 0},
                 {11.5f + (0.25f - (1.7f - std::sqrt(2.0f)) * kH) * kH, 1,
                  0.2f + (0.25f - (1.7f - std::sqrt(2.0f)) * kH) * kH},
                 {0, 0, 0}},
        PushCase{"clear_of_walls", {5, 1, 5}, {1, 0, 0}, {5.02f, 1, 5}, {1, 0, 0}}),
    [](const ::testing::TestParamInfo<PushCase>& p) { return std::string(p.param.Name); });

// The inner faces lie at 0.2 on x and z, so a radius of 0.3 at 0.35 overlaps both walls by 0.15.
// Resolving one wall must not leave the sphere in the other.
TEST(Bodies, SphereWedgedInACornerEndsOutsideBothWalls) {
  PhysicsScene s;
  s.Box("a", {0, 1, 0}, {4, 2, 0.4f});
  s.Box("b", {0, 1, 0}, {0.4f, 2, 4});
  auto drop = Flying(s, {0.35f, 1, 0.35f}, {0, 0, 0}, 0.3f);
  s.Step();
  std::vector<Engine::Collider*> found;
  const Vec3 p = drop.Body.GetTransform().Position();
  // The slightly smaller radius keeps a wall that is merely touched out of the result.
  s.World.OverlapSphere(p, 0.3f - 1e-4f, found);
  ASSERT_EQ(found.size(), 1u);  // only itself
  EXPECT_EQ(found[0], &drop.Sphere);
}

TEST(Bodies, TriggersKinematicsAndLayersApartAreNotPushed) {
  PhysicsScene s;
  s.Box("wall", {0, 1, 0}, {2, 2, 2}, 0.0f, 4);
  auto trigger = Flying(s, {0.9f, 1, 0}, {0, 0, 0});
  trigger.Sphere.SetTrigger(true);
  // All three spheres share one spot, so the test also expects them not to push one another.
  auto kinematic = Flying(s, {0.9f, 1, 0}, {0, 0, 0});
  kinematic.Body.SetKinematic(true);
  auto apart = Flying(s, {0.9f, 1, 0}, {0, 0, 0});
  apart.Body.GetGameObject().SetLayer(5);
  s.World.SetLayerCollision(4, 5, false);
  s.Step();
  for (auto* d : {&trigger, &kinematic, &apart})
    ExpectVec(d->Body.GetTransform().Position(), {0.9f, 1, 0});
}

TEST(Bodies, ABodyMakesItsCollidersMovingWhileItIsOn) {
  PhysicsScene s;
  auto& sphere = s.Sphere("s", {0, 0, 0}, 1.0f);
  EXPECT_FALSE(sphere.IsMoving());
  // The body is added after the collider, so it must pick up colliders already on its object.
  auto& body = sphere.GetGameObject().AddComponent<Engine::Rigidbody>();
  EXPECT_EQ(sphere.AttachedRigidbody(), &body);
  EXPECT_EQ(s.World.MovingColliderCount(), 1u);
  body.SetEnabled(false);
  EXPECT_EQ(sphere.AttachedRigidbody(), nullptr);
  EXPECT_EQ(s.World.MovingColliderCount(), 0u);
  Engine::RaycastHit hit;
  EXPECT_TRUE(s.World.Raycast({0, 0, -5}, {0, 0, 1}, 10, hit));  // back in the grid
  body.SetEnabled(true);
  EXPECT_TRUE(s.World.Raycast({0, 0, -5}, {0, 0, 1}, 10, hit));
  EXPECT_EQ(s.World.MovingColliderCount(), 1u);
}

}  // namespace
