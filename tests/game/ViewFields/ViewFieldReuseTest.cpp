// A cone that stands still among walls that stay put keeps last frame's mesh untouched; any
// change that could move a ray's end must rebuild it. Each case changes one thing and checks
// both that the mesh was (or was not) rebuilt and that it is the fan the jobs give for the world
// as it is now, so a stale mesh cannot pass.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ViewFieldFixture.h"
#include "engine/Physics/RaycastCommand.h"
#include "engine/Physics/RaycastHit.h"
#include "engine/Physics/Rigidbody.h"
#include "engine/Physics/SphereCollider.h"
#include "game/ViewFields/ViewFieldCalculationsJob.h"
#include "game/ViewFields/ViewFieldRaycastsPrepareJob.h"

namespace ViewFieldsTest {
namespace {

using ViewFields::ViewFieldRenderer;

struct ReuseCase {
  const char* Name;
  std::function<void(ConeScene&, Engine::BoxCollider& wall)> Change;
  bool Rebuilds;
};

class Reuse : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(Reuse, KeepsTheMeshOnlyWhileNothingCouldMoveARayEnd) {
  const ReuseCase& c = GetParam();
  ConeScene s(ConeScene::DefaultSettings(), {0.4f, 0.5f, -0.3f}, 33.0f);
  Engine::BoxCollider& wall = s.Wall({1.5f, 1.0f, 3.0f}, {4.0f, 2.0f, 0.3f}, 33.0f);
  s.Wall({-1.0f, 1.0f, -1.2f}, {3.0f, 2.0f, 0.3f});
  s.Frames(2);
  const uint64_t before = s.Mesh().Version();

  c.Change(s, wall);
  s.Frames(1);
  EXPECT_EQ(s.Mesh().Version() != before, c.Rebuilds);
  const std::vector<Vec3> expected = ReferenceMeshData(s).Vertices;
  ASSERT_EQ(s.Mesh().Vertices().size(), expected.size());
  EXPECT_EQ(
      std::memcmp(s.Mesh().Vertices().data(), expected.data(), expected.size() * sizeof(Vec3)), 0);
  // And it stays right on the frames after.
  s.Frames(2);
  EXPECT_EQ(
      std::memcmp(s.Mesh().Vertices().data(), expected.data(), expected.size() * sizeof(Vec3)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reuse,
    ::testing::Values(
        ReuseCase{"nothing", [](ConeScene&, Engine::BoxCollider&) {}, false},
        ReuseCase{"the same pose set again",
                  [](ConeScene& s, Engine::BoxCollider&) {
                    Engine::Transform& node = s.Cone.GetTransform();
                    node.SetPosition(node.Position());
                  },
                  false},
        ReuseCase{"a collider outside the mask appearing",
                  [](ConeScene& s, Engine::BoxCollider&) {
                    s.Wall({0.0f, 1.0f, 2.0f}, {2.0f, 2.0f, 0.3f}, 0.0f, 3);
                  },
                  true},  // any new collider is a change; the rays still end where they did
        ReuseCase{"the monster turning",
                  [](ConeScene& s, Engine::BoxCollider&) {
                    s.Cone.GetTransform().SetEulerAngles({0.0f, 80.0f, 0.0f});
                  },
                  true},
        ReuseCase{"the monster moving",
                  [](ConeScene& s, Engine::BoxCollider&) {
                    s.Cone.GetTransform().SetPosition({0.9f, 0.5f, -0.3f});
                  },
                  true},
        ReuseCase{"a wall appearing",
                  [](ConeScene& s, Engine::BoxCollider&) {
                    s.Wall({0.0f, 1.0f, 1.5f}, {2.0f, 2.0f, 0.3f});
                  },
                  true},
        ReuseCase{"a wall moving",
                  [](ConeScene&, Engine::BoxCollider& wall) {
                    wall.GetTransform().SetPosition({1.5f, 1.0f, 2.0f});
                  },
                  true},
        ReuseCase{"a wall resized",
                  [](ConeScene&, Engine::BoxCollider& wall) {
                    wall.SetSize({6.0f, 2.0f, 1.0f});
                  },
                  true},
        ReuseCase{"a wall switched off",
                  [](ConeScene&, Engine::BoxCollider& wall) { wall.SetEnabled(false); }, true},
        ReuseCase{"a wall put on a layer outside the mask",
                  [](ConeScene&, Engine::BoxCollider& wall) { wall.GetGameObject().SetLayer(3); },
                  true},
        ReuseCase{"the mesh changed by someone else",
                  [](ConeScene& s, Engine::BoxCollider&) {
                    const std::vector<Vec3> corners{Vec3(0.0f), {1, 0, 0}, {0, 0, 1}};
                    const std::vector<int32_t> triangle{0, 1, 2};
                    s.ViewField->DrawFieldOfView(corners, triangle);
                  },
                  true}),
    [](const ::testing::TestParamInfo<ReuseCase>& param) {
      std::string name;
      for (const char* p = param.param.Name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

TEST(Reuse, ABodyOnTheObstacleLayersRebuildsEveryFrameAndOneElsewhereDoesNot) {
  for (const bool onMask : {true, false}) {
    ConeScene s;
    Engine::GameObject& ball = s.Scene.CreateObject("Ball");
    ball.SetLayer(onMask ? kWallLayer : 3);
    ball.GetTransform().SetPosition({0.0f, 0.5f, 6.0f});
    auto& body = ball.AddComponent<Engine::Rigidbody>();
    body.SetKinematic(true);
    ball.AddComponent<Engine::SphereCollider>();
    s.Frames(2);
    for (int frame = 0; frame < 3; ++frame) {
      const uint64_t before = s.Mesh().Version();
      // The body moves between frames as bodies do; the cone must follow it when it can see it.
      ball.GetTransform().SetPosition({0.2f * float(frame), 0.5f, 6.0f});
      s.Frames(1);
      EXPECT_EQ(s.Mesh().Version() != before, onMask) << "frame " << frame;
      const std::vector<Vec3> expected = ReferenceMeshData(s).Vertices;
      EXPECT_EQ(
          std::memcmp(s.Mesh().Vertices().data(), expected.data(), expected.size() * sizeof(Vec3)),
          0)
          << "frame " << frame << (onMask ? " on the mask" : " elsewhere");
    }
  }
}

}  // namespace
}  // namespace ViewFieldsTest
