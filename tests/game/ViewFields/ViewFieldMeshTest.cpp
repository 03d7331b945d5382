// The cone's mesh as the drawer builds it after a frame: the fan's shape in an open field, walls
// cutting it, vertices in the cone's own space, and agreement with one-by-one raycasts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ViewFieldFixture.h"
#include "engine/Jobs/Jobs.h"
#include "engine/Math/HotLoop.h"
#include "engine/Physics/RaycastCommand.h"
#include "engine/Physics/RaycastHit.h"
#include "game/ViewFields/ViewFieldRaycastsPrepareJob.h"

namespace ViewFieldsTest {
namespace {

using ViewFields::ViewFieldRenderer;

constexpr int kF = 180;
constexpr int kA = 900;
constexpr int kR = kF + kA;
constexpr float kTol = 1e-4f;

// Local heading and length of the end of ray slot `k` with the default settings.
struct RayEnd {
  float Angle;
  float Length;
};
RayEnd DefaultFanSlot(int k) {
  if (k <= kF - 2) return {-30.0f + float(k) / 3.0f, 12.0f};
  return {30.0f + float(k - (kF - 1)) / 3.0f, 2.5f};
}

struct Pose {
  Vec3 Position;
  float Yaw;
};

class OpenField : public ::testing::TestWithParam<Pose> {};

TEST_P(OpenField, IsALongSectorJoinedToAShortOneInTheConesOwnSpace) {
  const Pose pose = GetParam();
  ConeScene s(ConeScene::DefaultSettings(), pose.Position, pose.Yaw);
  s.Frames(1);

  const Engine::Mesh& mesh = s.Mesh();
  ASSERT_EQ(mesh.VertexCount(), size_t(kR + 1));
  ASSERT_EQ(mesh.Triangles().size(), size_t(3 * kR - 3));
  EXPECT_EQ(mesh.Vertices()[0], Vec3(0.0f));

  const Engine::Transform& node = s.Cone.GetTransform();
  for (int k = 0; k < kR; ++k) {
    const RayEnd end = DefaultFanSlot(k);
    const Vec3 local = mesh.Vertices()[size_t(k) + 1];
    ExpectNear(local, Heading(end.Angle) * end.Length, kTol, "slot " + std::to_string(k));
    // Placed by the node, the local vertex is where the ray ended in the world.
    ExpectNear(node.TransformPoint(local),
               pose.Position + Heading(pose.Yaw + end.Angle) * end.Length, 2 * kTol,
               "world end of slot " + std::to_string(k));
  }
  for (int k = 0; k < kR - 1; ++k) {
    EXPECT_EQ(mesh.Triangles()[size_t(3 * k)], 0);
    EXPECT_EQ(mesh.Triangles()[size_t(3 * k + 1)], k + 1);
    EXPECT_EQ(mesh.Triangles()[size_t(3 * k + 2)], k + 2);
  }
  for (const Vec3& n : mesh.Normals()) ExpectNear(n, Engine::kVec3Up, 1e-5f, "normal");
}

INSTANTIATE_TEST_SUITE_P(Poses, OpenField,
                         ::testing::Values(Pose{{0.0f, 0.5f, 0.0f}, 0.0f},
                                           Pose{{5.0f, 0.1f, -3.0f}, 40.0f},
                                           Pose{{-12.0f, 2.0f, 7.5f}, 270.0f},
                                           Pose{{30.0f, 0.0f, 30.0f}, 123.4f}));

TEST(OpenFieldSeam, OneTriangleJoinsTheLastLongRayToTheFirstShortOneAndTheFanStaysOpen) {
  ConeScene s;
  s.Frames(1);
  const auto& v = s.Mesh().Vertices();
  const auto& t = s.Mesh().Triangles();

  // Triangle 178 is the only one with a long and a short ray: h + 29 1/3 to h + 30.
  const size_t seam = kF - 2;
  EXPECT_EQ(t[3 * seam + 1], kF - 1);
  EXPECT_EQ(t[3 * seam + 2], kF);
  ExpectNear(v[kF - 1], Heading(29.0f + 1.0f / 3.0f) * 12.0f, kTol, "last long ray");
  ExpectNear(v[kF], Heading(30.0f) * 2.5f, kTol, "first short ray");
  for (size_t k = 0; k + 1 < size_t(kR); ++k) {
    const bool firstLong = glm::length(v[k + 1]) > 3.0f;
    const bool secondLong = glm::length(v[k + 2]) > 3.0f;
    EXPECT_EQ(firstLong != secondLong, k == seam) << "triangle " << k;
  }

  // The long edge at h - 30 is straight: first and last ray point the same way, and no triangle
  // closes the fan between them.
  ExpectNear(glm::normalize(v[1]), glm::normalize(v[kR]), 1e-5f, "fan ends");
  for (size_t k = 0; k + 2 < t.size(); k += 3) {
    const bool hasFirst = t[k + 1] == 1 || t[k + 2] == 1;
    const bool hasLast = t[k + 1] == kR || t[k + 2] == kR;
    EXPECT_FALSE(hasFirst && hasLast);
  }
}

struct WallCase {
  const char* Name;
  float Yaw;
  int Layer;
  bool Cuts;
};

class Walls : public ::testing::TestWithParam<WallCase> {};

TEST_P(Walls, CutTheForwardRaysInFrontAndTheAroundRaysBehind) {
  const WallCase c = GetParam();
  const Vec3 origin{4.0f, 0.5f, -2.0f};
  ConeScene s(ConeScene::DefaultSettings(), origin, c.Yaw);
  // Faces 3 m in front of and 1 m behind the monster, square to its heading.
  const Vec3 ahead = Heading(c.Yaw);
  s.Wall(Vec3(origin.x, 1.0f, origin.z) + ahead * 3.25f, {10.0f, 2.0f, 0.5f}, c.Yaw, c.Layer);
  s.Wall(Vec3(origin.x, 1.0f, origin.z) - ahead * 1.25f, {10.0f, 2.0f, 0.5f}, c.Yaw, c.Layer);
  s.Frames(1);

  const auto& v = s.Mesh().Vertices();
  for (int k = 0; k < kR; ++k) {
    const RayEnd end = DefaultFanSlot(k);
    const float cosine = Heading(end.Angle).z;
    float length = end.Length;
    if (c.Cuts && end.Length > 3.0f) length = 3.0f / cosine;
    if (c.Cuts && end.Length < 3.0f && cosine < 0.0f) length = std::min(2.5f, -1.0f / cosine);
    ExpectNear(v[size_t(k) + 1], Heading(end.Angle) * length, kTol,
               std::string(c.Name) + " slot " + std::to_string(k));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Walls,
                         ::testing::Values(WallCase{"facing +z", 0.0f, kWallLayer, true},
                                           WallCase{"turned", 135.0f, kWallLayer, true},
                                           WallCase{"layer outside the mask", 60.0f, 3, false}));

TEST(RayEnds, ARayThatHitsNothingEndsAtExactlyItsMaximumDistance) {
  ConeScene s;
  // Beyond both reaches: in front past 12 m, behind past 2.5 m.
  s.Wall({0.0f, 1.0f, 12.5f}, {40.0f, 2.0f, 0.5f});
  s.Wall({0.0f, 1.0f, -3.0f}, {40.0f, 2.0f, 0.5f});
  s.Frames(1);
  const auto& v = s.Mesh().Vertices();
  EXPECT_FLOAT_EQ(glm::length(v[1]), 12.0f);
  EXPECT_FLOAT_EQ(glm::length(v[kF - 1]), 12.0f);
  EXPECT_FLOAT_EQ(glm::length(v[kF]), 2.5f);
  EXPECT_FLOAT_EQ(glm::length(v[kF + kA / 2]), 2.5f);
}

class BatchedRaycasts : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override { Engine::Jobs::SetWorkerCount(0); }
};

TEST_P(BatchedRaycasts, GiveTheSameRayEndsAsSingleRaycasts) {
  Engine::Jobs::SetWorkerCount(GetParam());
  const Vec3 origin{1.3f, 0.5f, 0.7f};
  ConeScene s(ConeScene::DefaultSettings(), origin, 17.0f);
  // A corner of a maze: walls at all angles, one of them across the cone's origin height only
  // partly, one through a corner of the short disc.
  s.Wall({0.0f, 1.0f, 6.0f}, {8.0f, 2.0f, 0.3f});
  s.Wall({5.0f, 1.0f, 3.0f}, {0.3f, 2.0f, 7.0f}, 20.0f);
  s.Wall({-4.0f, 1.0f, 2.0f}, {6.0f, 2.0f, 0.3f}, 75.0f);
  s.Wall({2.0f, 1.0f, -1.2f}, {1.0f, 2.0f, 1.0f}, 45.0f);
  s.Wall({-1.0f, 1.0f, 10.0f}, {3.0f, 2.0f, 3.0f}, 10.0f);
  s.Frames(2);

  const ViewFieldRenderer::Data data(*s.ViewField);
  std::vector<Engine::RaycastCommand> commands(static_cast<size_t>(kR));
  ViewFields::ViewFieldRaycastsPrepareJob prepare({&data, 1}, commands, kR);
  prepare.Execute(0);

  int hits = 0;
  const auto& v = s.Mesh().Vertices();
  for (size_t k = 0; k < size_t(kR); ++k) {
    const Engine::RaycastCommand& ray = commands[k];
    Engine::RaycastHit hit;
    const bool hitSomething =
        s.World.Raycast(ray.Origin, ray.Direction, ray.Distance, hit, ray.LayerMask);
    hits += hitSomething ? 1 : 0;
    const Vec3 end = hitSomething ? hit.Point : ray.Origin + ray.Direction * ray.Distance;
    const Vec3 local = Vec3(data.WorldToLocalMatrix * Engine::Vec4(end, 1.0f));
    ExpectNear(v[k + 1], local, 1e-5f, "slot " + std::to_string(k));
  }
  EXPECT_GT(hits, 100);
  EXPECT_LT(hits, kR - 100);
}

INSTANTIATE_TEST_SUITE_P(Workers, BatchedRaycasts, ::testing::Values(1, 2, 4));

TEST(DisabledDrawer, LeavesTheMeshInItsLastShape) {
  ConeScene s;
  s.Frames(1);
  const std::vector<Vec3> before = s.Mesh().Vertices();
  const uint64_t version = s.Mesh().Version();

  s.Drawer->SetEnabled(false);
  s.Wall({0.0f, 1.0f, 2.0f}, {10.0f, 2.0f, 0.5f});
  s.Frames(3);
  EXPECT_EQ(s.Mesh().Vertices(), before);
  EXPECT_EQ(s.Mesh().Version(), version);
}

TEST(Rebuild, FollowsTheWorldEveryFrame) {
  ConeScene s;
  s.Frames(1);
  EXPECT_FLOAT_EQ(glm::length(s.Mesh().Vertices()[kF / 2]), 12.0f);
  s.Wall({0.0f, 1.0f, 5.25f}, {10.0f, 2.0f, 0.5f});
  s.Frames(1);
  EXPECT_NEAR(s.Mesh().Vertices()[kF / 2].z, 5.0f, kTol);
}

}  // namespace
}  // namespace ViewFieldsTest

namespace ViewFieldsTest {
namespace {

// The hot loops have an AVX2 copy and a baseline one, picked at run time; both must draw the same
// cone bit for bit, walls and all, on one worker and on several. Slanted walls send the rays one
// by one; walls square to the axes only take the fan's wall-by-wall path, whose groups of rays
// mix hits and misses where a wall ends.
TEST(HotLoopCopies, DrawTheSameConeBitForBit) {
  struct WallSpec {
    Vec3 Center, Size;
    float Yaw;
  };
  const std::vector<std::vector<WallSpec>> worlds = {
      {{{1.5f, 1.0f, 4.0f}, {6.0f, 2.0f, 0.5f}, 20.0f},
       {{-1.0f, 1.0f, -1.0f}, {0.5f, 2.0f, 3.0f}, 0.0f},
       {{6.0f, 1.0f, 2.0f}, {1.0f, 2.0f, 1.0f}, 45.0f}},
      {{{1.5f, 1.0f, 4.0f}, {6.0f, 2.0f, 0.5f}, 0.0f},
       {{-1.0f, 1.0f, -1.0f}, {0.5f, 2.0f, 3.0f}, 0.0f},
       {{5.0f, 1.0f, 0.5f}, {0.3f, 2.0f, 1.3f}, 0.0f},
       {{0.0f, 1.0f, -2.1f}, {2.0f, 2.0f, 0.4f}, 0.0f}}};
  for (size_t w = 0; w < worlds.size(); ++w)
    for (int workers : {1, 3}) {
      SCOPED_TRACE("world " + std::to_string(w) + ", workers " + std::to_string(workers));
      Engine::Jobs::SetWorkerCount(workers);
      std::vector<Vec3> vertices[2], normals[2];
      for (int copy = 0; copy < 2; ++copy) {
        Engine::HotLoop::AllowAvx2(copy == 0);
        ConeScene s(ConeScene::DefaultSettings(), {1.5f, 0.5f, -0.5f}, 37.0f);
        for (const WallSpec& wall : worlds[w]) s.Wall(wall.Center, wall.Size, wall.Yaw);
        s.Frames(2);
        vertices[copy] = s.Mesh().Vertices();
        normals[copy] = s.Mesh().Normals();
      }
      Engine::HotLoop::AllowAvx2(true);
      ASSERT_EQ(vertices[0].size(), size_t(kR) + 1);
      ASSERT_EQ(vertices[1].size(), vertices[0].size());
      ASSERT_EQ(normals[1].size(), normals[0].size());
      EXPECT_EQ(
          std::memcmp(vertices[0].data(), vertices[1].data(), vertices[0].size() * sizeof(Vec3)),
          0);
      EXPECT_EQ(std::memcmp(normals[0].data(), normals[1].data(), normals[0].size() * sizeof(Vec3)),
                0);
    }
  Engine::Jobs::SetWorkerCount(0);
}

}  // namespace
}  // namespace ViewFieldsTest
