/*
 * Checks when two meshes may share one GPU mesh, by recording a quad in a table and looking up
 * variants of it. The cases run twice, once with the table's own hash and once with a hash that is
 * the same for every mesh, so a wrong match cannot hide behind differing hash values. A variant
 * that does not share is then recorded under a second id, and both must still be found.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "backend/SharedMeshTable.h"

namespace {

using Backend::MeshId;
using Backend::SharedMeshTable;
using Engine::Vec3;

struct Contents {
  std::vector<Vec3> Positions;
  std::vector<Vec3> Normals;
  std::vector<int32_t> Triangles;
};

// A unit quad on x/z, facing +y unless told otherwise.
Contents Quad(Vec3 normal = {0.0f, 1.0f, 0.0f}) {
  return {{{-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}, {-0.5f, 0.0f, 0.5f}},
          {normal, normal, normal, normal},
          {0, 2, 1, 0, 3, 2}};
}

const MeshId* Find(SharedMeshTable& table, const Contents& c) {
  return table.Find(c.Positions, c.Normals, c.Triangles);
}
void Add(SharedMeshTable& table, const Contents& c, MeshId id) {
  table.Add(c.Positions, c.Normals, c.Triangles, id);
}

// With one value for all contents, the table has nothing but the comparison of the contents to
// tell meshes apart.
uint64_t EverythingCollides(std::span<const int64_t>) {
  return 7;
}

// Each case is a mesh next to the quad: whether it may draw with the quad's GPU mesh.
struct Case {
  const char* What;
  Contents Other;
  bool Shared;
};

std::vector<Case> Cases() {
  Contents smooth = Quad();
  smooth.Normals[0] = glm::normalize(Vec3(0.3f, 1.0f, 0.0f));
  Contents turned = Quad();
  // The same two triangles with two corners of each swapped, which turns their faces over.
  turned.Triangles = {0, 1, 2, 0, 2, 3};
  Contents moved = Quad();
  moved.Positions[2].x = 0.25f;
  Contents noNormals = Quad();
  noNormals.Normals.clear();
  Contents extra = Quad();
  extra.Triangles.insert(extra.Triangles.end(), {0, 2, 1});
  Contents rounded = Quad();
  // 0.5 becomes about 0.500015, which still counts as the same position.
  rounded.Positions[1].x += 1.0f / 65536.0f;
  Contents broken = Quad();
  // NaN is unequal even to itself, so a plain float comparison would not find this mesh again
  // after it is recorded.
  broken.Positions[1].x = std::numeric_limits<float>::quiet_NaN();
  return {
      {"the same contents", Quad(), true},
      {"the same positions facing down", Quad({0.0f, -1.0f, 0.0f}), false},
      {"one smoothed normal", smooth, false},
      {"no normals", noNormals, false},
      {"the other winding", turned, false},
      {"one vertex moved", moved, false},
      {"one triangle more", extra, false},
      {"a position off by far less than a pixel", rounded, true},
      {"a position that is not a number", broken, false},
  };
}

TEST(SharedMeshTable, OnlyEqualContentsShareEvenWhenEveryHashCollides) {
  for (SharedMeshTable::Hasher hash : {&SharedMeshTable::Hash, &EverythingCollides}) {
    for (const Case& c : Cases()) {
      SharedMeshTable table(hash);
      Add(table, Quad(), 1);
      const MeshId* found = Find(table, c.Other);
      if (c.Shared) {
        ASSERT_NE(found, nullptr) << c.What;
        EXPECT_EQ(*found, 1u) << c.What;
        continue;
      }
      EXPECT_EQ(found, nullptr) << c.What;
      // Recorded beside the quad, each finds its own mesh again.
      Add(table, c.Other, 2);
      EXPECT_EQ(table.Size(), 2u) << c.What;
      ASSERT_NE(Find(table, c.Other), nullptr) << c.What;
      EXPECT_EQ(*Find(table, c.Other), 2u) << c.What;
      EXPECT_EQ(*Find(table, Quad()), 1u) << c.What;
    }
  }
}

TEST(SharedMeshTable, ContentsRecordedAgainKeepTheirFirstMesh) {
  SharedMeshTable table(&EverythingCollides);
  EXPECT_EQ(Find(table, Quad()), nullptr);
  Add(table, Quad(), 4);
  // Id 9 is dropped because equal contents are already there: the size stays 1 and the lookup
  // gives 4.
  Add(table, Quad(), 9);
  EXPECT_EQ(table.Size(), 1u);
  EXPECT_EQ(*Find(table, Quad()), 4u);
}

}  // namespace
