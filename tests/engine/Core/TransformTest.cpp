#include <gtest/gtest.h>

#include <functional>

#include "TestScene.h"
#include "engine/Math/MathUtil.h"

namespace {

using Engine::Vec3;

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public ::testing::Test {
 protected:
  EngineTest::TestScene t;
  Engine::Transform& Make(const char* name, Engine::Transform* parent = nullptr) {
    return t.scene.CreateObject(name, parent).GetTransform();
  }
};

TEST_F(TransformTest, ChildWorldPoseComposesParentTranslationRotationScale) {
  auto& parent = Make("p");
  parent.SetPosition({10, 0, 0});
  parent.SetRotation(Engine::Math::AngleAxis(90, Engine::kVec3Up));
  parent.SetLocalScale({2, 2, 2});
  auto& child = Make("c", &parent);
  child.SetLocalPosition({0, 0, 1});
  // +z of the parent points along world +x; scale 2 doubles the offset.
  ExpectNear(child.Position(), {12, 0, 0});
  ExpectNear(child.Forward(), {1, 0, 0});
  ExpectNear(child.InverseTransformPoint(child.Position()), {0, 0, 0});
  ExpectNear(Vec3(child.WorldToLocalMatrix() * Engine::Vec4(12, 0, 0, 1)), {0, 0, 0});
  child.SetPosition({10, 0, -4});
  ExpectNear(child.LocalPosition(), {2, 0, 0});
}

TEST_F(TransformTest, SetParentKeepsWorldPoseOrLocalValues) {
  auto& parent = Make("p");
  parent.SetPosition({0, 0, 5});
  parent.SetEulerAngles({0, 180, 0});
  auto& a = Make("a");
  a.SetPosition({1, 2, 3});
  a.SetParent(&parent, true);
  ExpectNear(a.Position(), {1, 2, 3});
  ExpectNear(a.LocalPosition(), {-1, 2, 2});

  auto& b = Make("b");
  b.SetPosition({1, 2, 3});
  b.SetParent(&parent, false);
  ExpectNear(b.LocalPosition(), {1, 2, 3});
  ExpectNear(b.Position(), {-1, 2, 2});

  // A cycle is refused.
  parent.SetParent(&a, true);
  EXPECT_EQ(parent.Parent(), nullptr);
}

TEST_F(TransformTest, MovingAParentMovesCachedChildren) {
  auto& p = Make("p");
  auto& c = Make("c", &p);
  auto& g = Make("g", &c);
  g.SetLocalPosition({0, 1, 0});
  ExpectNear(g.Position(), {0, 1, 0});
  p.SetPosition({5, 0, 0});
  ExpectNear(g.Position(), {5, 1, 0});
  c.SetLocalPosition({0, 0, 1});
  ExpectNear(g.Position(), {5, 1, 1});
}

// The inverse is cached and the pose stamp read by the physics sync: both must notice a change
// anywhere above the node, and only then.
TEST_F(TransformTest, CachedInverseAndPoseStampFollowEveryAncestor) {
  auto& p = Make("p");
  auto& c = Make("c", &p);
  auto& g = Make("g", &c);
  auto& other = Make("other");
  g.SetLocalPosition({0, 1, 0});
  const uint32_t settled = g.PoseStamp();
  ExpectNear(g.InverseTransformPoint({0, 1, 0}), {0, 0, 0});
  EXPECT_EQ(g.PoseStamp(), settled) << "reading moved nothing";

  const struct {
    const char* what;
    std::function<void()> apply;
  } changes[] = {
      {"grandparent moved", [&] { p.SetPosition({5, 0, 0}); }},
      {"parent turned", [&] { c.SetLocalRotation(glm::angleAxis(glm::radians(90.0f), Engine::kVec3Up)); }},
      {"parent scaled", [&] { c.SetLocalScale({2, 2, 2}); }},
      {"grandparent re-parented", [&] { p.SetParent(&other, false); }},
      {"new grandparent moved", [&] { other.SetPosition({0, 0, 3}); }},
  };
  uint32_t stamp = g.PoseStamp();
  for (const auto& change : changes) {
    const Vec3 probe = g.Position() + Vec3{0.25f, 0.5f, -0.75f};
    change.apply();
    EXPECT_NE(g.PoseStamp(), stamp) << change.what;
    stamp = g.PoseStamp();
    // The cached inverse is the inverse of the pose now, and SetPosition under the moved
    // parent lands where it is asked.
    const Vec3 local = g.InverseTransformPoint(probe);
    ExpectNear(g.TransformPoint(local), probe, 1e-3f);
    g.SetPosition(probe);
    ExpectNear(g.Position(), probe, 1e-3f);
    stamp = g.PoseStamp();
  }
  EXPECT_EQ(g.PoseStamp(), stamp);
}

TEST_F(TransformTest, RotateInSelfAndWorldSpace) {
  auto& tr = Make("t");
  tr.SetEulerAngles({90, 0, 0});  // pitched: forward points down
  ExpectNear(tr.Forward(), {0, -1, 0});
  auto& self = Make("s");
  self.SetEulerAngles({90, 0, 0});
  self.Rotate(Engine::kVec3Up, 90, Engine::Space::Self);  // about its own up (now +z world)
  ExpectNear(self.Forward(), {1, 0, 0});
  auto& world = Make("w");
  world.SetEulerAngles({90, 0, 0});
  world.Rotate(Engine::kVec3Up, 90, Engine::Space::World);
  ExpectNear(world.Forward(), {0, -1, 0});
  ExpectNear(world.Up(), {1, 0, 0});
}

TEST_F(TransformTest, DeactivatingAParentDeactivatesTheHierarchy) {
  auto& p = Make("p");
  auto& c = Make("c", &p);
  p.GetGameObject().SetActive(false);
  EXPECT_TRUE(c.GetGameObject().ActiveSelf());
  EXPECT_FALSE(c.GetGameObject().ActiveInHierarchy());
  c.SetParent(nullptr);
  EXPECT_TRUE(c.GetGameObject().ActiveInHierarchy());
}

}  // namespace
