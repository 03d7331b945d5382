#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <random>
#include <vector>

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
  EngineTest::TestScene _t;
  Engine::Transform& Make(const char* name, Engine::Transform* parent = nullptr) {
    return _t.Scene.CreateObject(name, parent).GetTransform();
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
    const char* What;
    std::function<void()> Apply;
  } changes[] = {
      {"grandparent moved",
       [&] {
         p.SetPosition({5, 0, 0});
       }},
      {"parent turned",
       [&] { c.SetLocalRotation(glm::angleAxis(glm::radians(90.0f), Engine::kVec3Up)); }},
      {"parent scaled",
       [&] {
         c.SetLocalScale({2, 2, 2});
       }},
      {"grandparent re-parented", [&] { p.SetParent(&other, false); }},
      {"new grandparent moved",
       [&] {
         other.SetPosition({0, 0, 3});
       }},
  };
  uint32_t stamp = g.PoseStamp();
  for (const auto& change : changes) {
    const Vec3 probe = g.Position() + Vec3{0.25f, 0.5f, -0.75f};
    change.Apply();
    EXPECT_NE(g.PoseStamp(), stamp) << change.What;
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

// Bits, NaN being NaN: which NaN a product ends in is the CPU's business.
bool SameBits(float a, float b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

// What the world matrix has always been: glm's translate * rotate * scale under the parent's.
Engine::Mat4 GlmWorld(const Engine::Transform& t) {
  const Engine::Mat4 local = glm::translate(Engine::Mat4(1.0f), t.LocalPosition()) *
                             glm::mat4_cast(t.LocalRotation()) *
                             glm::scale(Engine::Mat4(1.0f), t.LocalScale());
  return t.Parent() ? GlmWorld(*t.Parent()) * local : local;
}

Engine::Quat GlmRotation(const Engine::Transform& t) {
  return t.Parent() ? glm::normalize(GlmRotation(*t.Parent()) * t.LocalRotation())
                    : t.LocalRotation();
}

// The matrix and rotation are computed four lanes at a time and lazily: they must still be the
// very floats glm gives, signed zeros, tiny, huge and non-finite values included.
TEST_F(TransformTest, WorldMatrixAndRotationHaveGlmsBits) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-40f, -3e38f, 2.5f, kInf, -kInf, kNan};
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> any(-20.0f, 20.0f);
  std::uniform_int_distribution<int> pick(0, 9);
  auto value = [&](int special) { return special < 2 ? specials[size_t(pick(rng))] : any(rng); };

  auto& a = Make("a");
  auto& b = Make("b", &a);
  auto& c = Make("c", &b);
  Engine::Transform* chain[] = {&a, &b, &c};
  for (int round = 0; round < 400; ++round) {
    // One value in ten is special, so most poses are plain but every pairing turns up.
    for (Engine::Transform* node : chain) {
      auto v = [&] { return value(int(rng() % 10)); };
      node->SetLocalPosition({v(), v(), v()});
      node->SetLocalRotation(Engine::Quat(v(), v(), v(), v()));
      node->SetLocalScale({v(), v(), v()});
    }
    // Reading in a different order each round: parents first, children first, rotation first.
    const int order = round % 3;
    if (order == 1) (void)c.Rotation();
    if (order == 2) (void)b.LocalToWorldMatrix();
    for (Engine::Transform* node : chain) {
      const Engine::Mat4 want = GlmWorld(*node);
      const Engine::Mat4& got = node->LocalToWorldMatrix();
      for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
          ASSERT_TRUE(SameBits(got[col][row], want[col][row]))
              << "round " << round << " node " << node->GetGameObject().Name() << " [" << col
              << "][" << row << "] " << got[col][row] << " vs " << want[col][row];
      const Engine::Quat wantRotation = GlmRotation(*node);
      const Engine::Quat gotRotation = node->Rotation();
      for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(SameBits(gotRotation[k], wantRotation[k])) << "round " << round;
    }
  }
}

// The physics sync watches spinning pick-ups through the place stamp alone and keeps their shape
// as it was: a turn may leave the stamp only if the origin and scale keep their bits, and every
// other change must move it.
TEST_F(TransformTest, PlaceStampIgnoresOnlyFiniteTurnsInPlace) {
  auto& p = Make("p");
  auto& c = Make("c", &p);
  auto& g = Make("g", &c);
  auto& other = Make("other");
  p.SetPosition({3, 0, -2});
  c.SetLocalRotation(Engine::Math::AngleAxis(30.0f, Engine::kVec3Up));
  c.SetLocalScale({1.5f, 1.5f, 1.5f});
  g.SetLocalPosition({0.25f, 1, 0.75f});
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    const char* What;
    std::function<void()> Apply;
    bool Moves;
  } changes[] = {
      {"it turns", [&] { g.Rotate(Engine::kVec3Up, 37.0f); }, false},
      {"it turns about a slanted axis",
       [&] {
         g.Rotate({1, 2, 0.5f}, 123.0f);
       },
       false},
      {"it is given a rotation",
       [&] { g.SetRotation(Engine::Math::AngleAxis(-75.0f, Engine::kVec3Right)); }, false},
      {"it moves",
       [&] {
         g.SetLocalPosition({0.5f, 1, 0.75f});
       },
       true},
      {"it is scaled",
       [&] {
         g.SetLocalScale({2, 2, 2});
       },
       true},
      {"its parent turns", [&] { c.Rotate(Engine::kVec3Up, 10.0f); }, true},
      {"its grandparent moves",
       [&] {
         p.SetPosition({4, 0, -2});
       },
       true},
      {"its grandparent is re-parented", [&] { p.SetParent(&other, false); }, true},
      {"it turns to NaN", [&] { g.SetLocalRotation(Engine::Quat(kNan, 0, 0, 0)); }, true},
      {"it turns back from NaN", [&] { g.SetLocalRotation(Engine::Quat(1, 0, 0, 0)); }, true},
      {"it turns at an infinite position",
       [&] {
         g.SetLocalPosition({kInf, 1, 0});
         (void)g.PlaceStamp();
         g.Rotate(Engine::kVec3Up, 10.0f);
       },
       true},
  };
  for (const auto& change : changes) {
    const uint32_t place = g.PlaceStamp();
    const uint32_t pose = g.PoseStamp();
    const Engine::Mat4 before = g.LocalToWorldMatrix();
    const Vec3 scaleBefore = g.LossyScale();
    change.Apply();
    EXPECT_NE(g.PoseStamp(), pose) << change.What;
    EXPECT_EQ(g.PlaceStamp() != place, change.Moves) << change.What;
    if (!change.Moves) {
      for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(SameBits(g.LocalToWorldMatrix()[3][row], before[3][row])) << change.What;
      for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(SameBits(g.LossyScale()[k], scaleBefore[k])) << change.What;
    }
  }
}

// Where the origin survives turns, TransformPoint of zero keeps its bits through any of them,
// zero coordinates included; an enormous pose is refused.
TEST_F(TransformTest, OriginSurvivesTurnsOnlyWhereNoTurnCanTouchIt) {
  auto& parent = Make("parent");
  auto& node = Make("node", &parent);
  const struct {
    Vec3 ParentAt;
    Engine::Quat ParentRotation;
    Vec3 Local;
    Vec3 Scale;
    bool Survives;
  } cases[] = {
      {{5, 0.5f, -3},
       Engine::Math::AngleAxis(20.0f, {1, 1, 0}),
       {0.25f, 1, 0.75f},
       {1, 1, 1},
       true},
      {{5, 0.5f, -3},
       Engine::Math::AngleAxis(20.0f, {1, 1, 0}),
       {-2, 7, 1e3f},
       {0.5f, -2, 3},
       true},
      // A maze point on an axis: world x and z are zero.
      {{0, 0, 0}, Engine::Quat(1, 0, 0, 0), {0, 1, -0.0f}, {0.05f, 0.07f, 0.05f}, true},
      {{-4, 0, 0}, Engine::Math::AngleAxis(90.0f, Engine::kVec3Up), {0, 1, -4}, {1, 1, 1}, true},
      {{5, 0.5f, -3}, Engine::Quat(1, 0, 0, 0), {1, 1, 1}, {1e16f, 1, 1}, false},  // could overflow
  };
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
  for (const auto& c : cases) {
    parent.SetPosition(c.ParentAt);
    parent.SetRotation(c.ParentRotation);
    node.SetLocalPosition(c.Local);
    node.SetLocalScale(c.Scale);
    EXPECT_EQ(node.OriginSurvivesTurns(), c.Survives);
    const Vec3 origin = node.TransformPoint(Vec3(0.0f));
    const uint32_t place = node.PlaceStamp();
    for (int i = 0; i < 200 && c.Survives; ++i) {
      node.SetLocalRotation(
          Engine::Math::AngleAxis(angle(rng), {angle(rng), angle(rng), angle(rng)}));
      const Vec3 now = node.TransformPoint(Vec3(0.0f));
      for (int k = 0; k < 3; ++k) ASSERT_TRUE(SameBits(now[k], origin[k])) << i << " " << k;
    }
    EXPECT_EQ(node.PlaceStamp(), place);
  }
  // A parent this large could overflow a turned column too, though the origin itself is small.
  node.SetLocalPosition({0, 1, 1});
  node.SetLocalScale({1, 1, 1});
  EXPECT_TRUE(node.OriginSurvivesTurns());
  parent.SetLocalScale({1e16f, 1, 1});
  EXPECT_FALSE(node.OriginSurvivesTurns());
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
