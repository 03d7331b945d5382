/*
 * Checks winding, size and clean-up of MeshData shapes on plain vertex and index arrays, with no
 * window or GL context. Winding is judged by the sign of cross(b - a, c - a) against an expected
 * direction: away from the origin for closed shapes, +y for the fan cone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "backend/MeshData.h"

namespace {

using Backend::MeshData;
using Engine::Vec3;

// Every triangle of a closed shape centred on the origin faces away from the centre.
void ExpectOutwardFaces(const MeshData& m, const char* name) {
  // An empty mesh would skip the loop and pass, and the multiple of three checked next keeps i + 2
  // within the indices.
  ASSERT_FALSE(m.Empty()) << name;
  ASSERT_EQ(m.Indices.size() % 3, 0u) << name;
  for (size_t i = 0; i < m.Indices.size(); i += 3) {
    const Vec3 a = m.Positions[m.Indices[i]];
    const Vec3 b = m.Positions[m.Indices[i + 1]];
    const Vec3 c = m.Positions[m.Indices[i + 2]];
    const Vec3 n = glm::cross(b - a, c - a);
    if (glm::length(n) < 1e-6f) continue;  // pole triangles of a lathe collapse to slivers
    // The triangle's centroid serves as the outward direction, which holds only because the shapes
    // are centred on the origin.
    EXPECT_GT(glm::dot(n, (a + b + c) / 3.0f), 0.0f) << name << " triangle " << i / 3;
  }
}

TEST(MeshData, ClosedShapesFaceOutwards) {
  ExpectOutwardFaces(MeshData::Box(), "box");
  ExpectOutwardFaces(MeshData::Sphere(10, 6), "sphere");
  ExpectOutwardFaces(MeshData::Capsule(8), "capsule");
  ExpectOutwardFaces(MeshData::Cylinder(9), "cylinder");
  ExpectOutwardFaces(MeshData::Crystal(6), "crystal");
}

TEST(MeshData, ShapesFitTheUnitCube) {
  for (const MeshData& m : {MeshData::Box(), MeshData::Sphere(), MeshData::Capsule(),
                            MeshData::Cylinder(), MeshData::Crystal()}) {
    for (const Vec3& p : m.Positions) {
      EXPECT_LE(std::abs(p.x), 0.5f + 1e-5f);
      EXPECT_LE(std::abs(p.y), 0.5f + 1e-5f);
      EXPECT_LE(std::abs(p.z), 0.5f + 1e-5f);
    }
    EXPECT_EQ(m.Normals.size(), m.Positions.size());
  }
}

TEST(MeshData, SanitiseDropsTrianglesOutsideTheVertices) {
  MeshData m;
  m.Positions = {Vec3(0), Vec3(1, 0, 0), Vec3(0, 0, 1)};
  m.Indices = {0, 1, 2, 0, 1, 3, 2, 1};  // a bad index and a trailing partial triangle
  m.Normals = {Vec3(0, 1, 0)};           // wrong count
  m.Sanitise();
  EXPECT_EQ(m.Indices, (std::vector<uint32_t>{0, 1, 2}));
  // One normal cannot serve three positions, so Sanitise clears the list and ComputeNormals
  // rebuilds one per vertex.
  EXPECT_TRUE(m.Normals.empty());
  m.ComputeNormals();
  ASSERT_EQ(m.Normals.size(), 3u);
  // The surviving triangle lies in the y = 0 plane and its cross product is (0, -1, 0); abs
  // accepts either facing.
  EXPECT_NEAR(std::abs(m.Normals[0].y), 1.0f, 1e-6f);
}

TEST(MeshData, FanConeFacesUpAndRefusesNonFiniteSizes) {
  const MeshData cone = MeshData::FanCone(90.0f, 5.0f, 8);
  ASSERT_EQ(cone.Indices.size(), 8u * 3u);
  for (size_t i = 0; i < cone.Indices.size(); i += 3) {
    const Vec3 a = cone.Positions[cone.Indices[i]];
    const Vec3 n = glm::cross(cone.Positions[cone.Indices[i + 1]] - a,
                              cone.Positions[cone.Indices[i + 2]] - a);
    // The normal is not normalised, so a collapsed triangle gives 0 and fails as well.
    EXPECT_GT(n.y, 0.0f);
  }
  EXPECT_TRUE(MeshData::FanCone(std::numeric_limits<float>::quiet_NaN(), 5.0f).Empty());
  EXPECT_TRUE(MeshData::FanCone(60.0f, std::numeric_limits<float>::infinity()).Empty());
}

}  // namespace
