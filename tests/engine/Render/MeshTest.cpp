/*
 * Checks the rules a mesh keeps for its vertices, triangles, normals, colours and bounds. The
 * tests set vertices before triangles, because indices are checked against the current vertex
 * count, and ask for normals last. ReferenceNormals works the normals out a second, plainer way,
 * and the mesh must equal it exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Core/Log.h"
#include "engine/Render/Mesh.h"

namespace {

using Engine::Mesh;
using Engine::Vec3;

void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(MeshTest, NormalsFollowClockwiseWindingAndSmoothSharedVertices) {
  // Two faces folded along the z axis like a roof: the ridge vertices are shared.
  Mesh mesh("roof");
  const std::vector<Vec3> v{{0, 1, 0}, {0, 1, 1}, {-1, 0, 0}, {1, 0, 0}};
  // The left face gives cross((-1,-1,0), (0,0,1)) = (-1,1,0) and the right one (1,1,0). Their sum
  // at the ridge is (0,2,0), which normalises to straight up. Swapping two corners of a face would
  // flip its normal.
  const std::vector<int32_t> tris{0, 2, 1, 0, 1, 3};
  mesh.SetVertices(v);
  ASSERT_TRUE(mesh.SetTriangles(tris));
  mesh.RecalculateNormals();
  const float s = 0.70710678f;
  ExpectNear(mesh.Normals()[2], {-s, s, 0});  // only the left face
  ExpectNear(mesh.Normals()[3], {s, s, 0});   // only the right face
  ExpectNear(mesh.Normals()[0], {0, 1, 0});   // both, averaged
  ExpectNear(mesh.Normals()[1], {0, 1, 0});
}

// The straightforward area-weighted sum, kept here as the reference the mesh must match exactly.
std::vector<Vec3> ReferenceNormals(const std::vector<Vec3>& v, const std::vector<int32_t>& tri) {
  std::vector<Vec3> n(v.size(), Vec3(0.0f));
  for (size_t t = 0; t + 2 < tri.size(); t += 3) {
    const auto a = static_cast<size_t>(tri[t]);
    const auto b = static_cast<size_t>(tri[t + 1]);
    const auto c = static_cast<size_t>(tri[t + 2]);
    const Vec3 f = glm::cross(v[b] - v[a], v[c] - v[a]);
    // One infinite or NaN face would spoil the sum of every vertex it touches, so the whole face
    // is left out.
    if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.z)) continue;
    n[a] += f;
    n[b] += f;
    n[c] += f;
  }
  for (Vec3& x : n) {
    const float len = glm::length(x);
    // An unused vertex, or one whose faces cancel out, has a sum of about zero length; it gets up
    // instead of a division by nearly zero.
    x = len > 1e-12f ? x / len : Engine::kVec3Up;
  }
  return n;
}

TEST(MeshTest, NormalsMatchThePlainSumBitForBitWhateverTheTriangleOrder) {
  // A bumpy fan around vertex 0 (as the view cone builds it), the same fan with its hub moving
  // between corners, with a hub that comes back, and with repeated corners: sums kept aside for
  // a shared corner must land exactly where the plain loop puts them.
  std::vector<Vec3> v{Vec3(0.0f)};
  // The uneven x and y tilt the faces differently, so adding them in another order can change the
  // last bits of a sum. With the hub this makes 38 vertices, so k + 1 below ends at 37, the last
  // valid index.
  for (int i = 0; i < 37; ++i) {
    const float a = 0.17f * float(i);
    v.emplace_back(std::sin(a) * (2.0f + 0.1f * float(i % 3)), 0.05f * float(i % 5), std::cos(a));
  }
  const auto last = static_cast<int32_t>(v.size()) - 1;
  std::vector<std::vector<int32_t>> cases(4);
  for (int32_t k = 1; k < last; ++k) {
    cases[0].insert(cases[0].end(), {0, k, k + 1});
    cases[1].insert(cases[1].end(), {k, 0, k + 1});
    // k = 2 gives {0, 3, 2}, k = 3 gives {3, 4, 0} and k = 4 gives {0, 5, 4}: the hub leaves the
    // first corner for one triangle, then returns.
    cases[2].insert(cases[2].end(), {k % 3 == 0 ? k : 0, k + 1, k % 3 == 0 ? 0 : k});
    // k = 4 gives {0, 4, 0}, a triangle without area that names the hub twice.
    cases[3].insert(cases[3].end(), {0, k, k % 4 == 0 ? 0 : k + 1});
  }
  for (size_t c = 0; c < cases.size(); ++c) {
    Mesh mesh;
    mesh.SetVertices(v);
    ASSERT_TRUE(mesh.SetTriangles(cases[c]));
    mesh.RecalculateNormals();
    const std::vector<Vec3> expected = ReferenceNormals(v, cases[c]);
    for (size_t i = 0; i < v.size(); ++i)
      EXPECT_EQ(mesh.Normals()[i], expected[i]) << "case " << c << ", vertex " << i;
  }
}

TEST(MeshTest, UnusedAndDegenerateVerticesGetUp) {
  Mesh mesh;
  const std::vector<Vec3> v{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 5, 5}};
  const std::vector<int32_t> tris{0, 1, 2};  // collinear: no area
  mesh.SetVertices(v);
  ASSERT_TRUE(mesh.SetTriangles(tris));
  mesh.RecalculateNormals();
  for (const Vec3& n : mesh.Normals()) ExpectNear(n, Engine::kVec3Up);
}

TEST(MeshTest, BadTriangleListsAreRefusedAndLogged) {
  struct Case {
    const char* What;
    std::vector<int32_t> Indices;
  };
  // Each case runs on three vertices, so valid indices are 0 to 2 and 3 is the first one past
  // them.
  const std::vector<Case> cases{
      {"not a multiple of 3", {0, 1}},
      {"index past the vertices", {0, 1, 3}},
      {"negative index", {0, -1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // A fresh capture for each case, so a message logged by an earlier one cannot satisfy the
    // check.
    Engine::LogCapture log;
    Mesh mesh("bad");
    const std::vector<Vec3> v{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    mesh.SetVertices(v);
    EXPECT_FALSE(mesh.SetTriangles(c.Indices));
    EXPECT_TRUE(mesh.Triangles().empty());
    EXPECT_TRUE(log.Contains("Mesh 'bad'"));
    mesh.RecalculateNormals();  // must stay safe on the refused mesh
  }
}

TEST(MeshTest, ShrinkingTheVerticesDropsTrianglesThatWouldPointPastThem) {
  Mesh mesh;
  std::vector<Vec3> v{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}};
  const std::vector<int32_t> tris{0, 1, 3};
  mesh.SetVertices(v);
  ASSERT_TRUE(mesh.SetTriangles(tris));
  // Index 3 was valid with four vertices but points past the end of three. The whole list goes,
  // and the normals take the new size without a recalculation.
  v.resize(3);
  mesh.SetVertices(v);
  EXPECT_TRUE(mesh.Triangles().empty());
  EXPECT_EQ(mesh.Normals().size(), 3u);
}

TEST(MeshTest, EveryChangeBumpsTheVersionAndClearKeepsStorage) {
  Mesh mesh;
  const std::vector<Vec3> v{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  const std::vector<int32_t> tris{0, 1, 2};
  uint64_t last = mesh.Version();
  // Moves last forward on each call, so every check covers only the change made since the previous
  // one.
  auto bumped = [&] {
    const bool b = mesh.Version() > last;
    last = mesh.Version();
    return b;
  };
  mesh.SetVertices(v);
  EXPECT_TRUE(bumped());
  mesh.SetTriangles(tris);
  EXPECT_TRUE(bumped());
  mesh.RecalculateNormals();
  EXPECT_TRUE(bumped());
  const Vec3* storage = mesh.Vertices().data();
  mesh.Clear();
  EXPECT_TRUE(bumped());
  EXPECT_EQ(mesh.VertexCount(), 0u);
  EXPECT_EQ(mesh.TriangleCount(), 0u);
  mesh.SetVertices(v);
  EXPECT_EQ(mesh.Vertices().data(), storage);  // rebuilt in place, no new allocation
}

TEST(MeshTest, ColoursMustMatchTheVertexCount) {
  Mesh mesh;
  const std::vector<Vec3> v{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  mesh.SetVertices(v);
  EXPECT_FALSE(mesh.SetColors(std::vector<Engine::Rgba>(2)));
  EXPECT_TRUE(mesh.SetColors(std::vector<Engine::Rgba>(3)));
  // Three colours no longer fit four vertices, so the accepted ones are dropped rather than
  // padded.
  mesh.SetVertices(std::vector<Vec3>(4));
  EXPECT_TRUE(mesh.Colors().empty());
}

TEST(MeshTest, BoundsOfEmptyAndFilledMesh) {
  Mesh mesh;
  EXPECT_EQ(mesh.BoundsMin(), Vec3(0));
  // Each axis is taken on its own: the minimum (-1, -5, 0) mixes both vertices and equals neither.
  // No triangles are needed for it.
  const std::vector<Vec3> v{{-1, 2, 3}, {4, -5, 0}};
  mesh.SetVertices(v);
  EXPECT_EQ(mesh.BoundsMin(), Vec3(-1, -5, 0));
  EXPECT_EQ(mesh.BoundsMax(), Vec3(4, 2, 3));
}

}  // namespace
