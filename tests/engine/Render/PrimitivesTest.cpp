#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Render/Primitives.h"

namespace {

using Engine::MeshPtr;
using Engine::Primitives;
using Engine::Vec3;

struct Shape {
  std::string Name;
  std::function<MeshPtr()> Build;
  Vec3 Centre;  // a point inside, for checking that faces look outward
  bool Flat;    // a one-sided shape facing +y
};

// Every primitive: whole triangles, unit normals that agree with the winding (so the backend's
// culling and lighting agree) and that point away from the inside.
TEST(PrimitivesTest, FacesAreWoundOutwardWithMatchingFlatNormals) {
  const std::vector<Shape> shapes{
      {"box",
       [] {
         return Primitives::Box({2, 1, 3});
       },
       {0, 0, 0},
       false},
      {"sphere", [] { return Primitives::Sphere(1.0f, 10, 6); }, {0, 0, 0}, false},
      {"sphere odd rings", [] { return Primitives::Sphere(1.0f, 5, 3); }, {0, 0, 0}, false},
      {"capsule", [] { return Primitives::Capsule(0.5f, 2.0f, 8, 2); }, {0, 0, 0}, false},
      {"cylinder", [] { return Primitives::Cylinder(1.0f, 2.0f, 7); }, {0, 0, 0}, false},
      {"cone", [] { return Primitives::Cone(1.0f, 2.0f, 9); }, {0, 0.3f, 0}, false},
      {"crystal", [] { return Primitives::Crystal(0.5f, 1.0f, 6); }, {0, 0.4f, 0}, false},
      {"plane", [] { return Primitives::Plane(2, 3); }, {0, -1, 0}, true},
      {"disc", [] { return Primitives::Disc(1.0f, 12); }, {0, -1, 0}, true},
      {"ring", [] { return Primitives::Ring(0.5f, 1.0f, 12); }, {0, -1, 0}, true},
      {"quad", [] { return Primitives::Quad(1, 1); }, {0, 0, 1}, true},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.Name);
    const MeshPtr mesh = s.Build();
    ASSERT_TRUE(mesh);
    const auto& v = mesh->Vertices();
    const auto& n = mesh->Normals();
    const auto& t = mesh->Triangles();
    ASSERT_GT(t.size(), 0u);
    ASSERT_EQ(t.size() % 3, 0u);
    ASSERT_EQ(n.size(), v.size());
    for (size_t i = 0; i < t.size(); i += 3) {
      const Vec3 a = v[size_t(t[i])], b = v[size_t(t[i + 1])], c = v[size_t(t[i + 2])];
      const Vec3 face = glm::cross(b - a, c - a);
      const Vec3 normal = n[size_t(t[i])];
      EXPECT_NEAR(glm::length(normal), 1.0f, 1e-4f);
      EXPECT_GT(glm::dot(face, normal), 0.0f) << "triangle " << i / 3;
      EXPECT_GT(glm::dot(normal, (a + b + c) / 3.0f - s.Centre), 0.0f) << "triangle " << i / 3;
    }
  }
}

TEST(PrimitivesTest, SizesAndLimits) {
  const MeshPtr box = Primitives::Box({2, 4, 6});
  EXPECT_EQ(box->BoundsMin(), Vec3(-1, -2, -3));
  EXPECT_EQ(box->BoundsMax(), Vec3(1, 2, 3));
  EXPECT_EQ(box->TriangleCount(), 12u);
  // Too few segments are raised to the minimum rather than giving a broken mesh.
  EXPECT_EQ(Primitives::Cylinder(1, 1, 1)->TriangleCount(), 3u * 2u + 3u * 2u);
  // A capsule shorter than its diameter is a sphere.
  EXPECT_NEAR(Primitives::Capsule(1.0f, 0.5f)->BoundsMax().y, 1.0f, 1e-5f);
  const MeshPtr cone = Primitives::Cone(1.0f, 2.0f);
  EXPECT_NEAR(cone->BoundsMax().y, 2.0f, 1e-5f);
  EXPECT_NEAR(cone->BoundsMin().y, 0.0f, 1e-5f);
}

}  // namespace
