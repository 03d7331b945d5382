/*
 * Asks the built mesh questions without any agent: nearest floor, nearest edge, path between two
 * points and straight line of sight along the floor. The mesh is built once in SetUp, and the
 * queries only read it. Expected values follow from the course, whose walkable floor ends 0.5 m,
 * one agent radius, short of walls and borders. Failing queries are checked too, since they still
 * fill in their result.
 */
#include <cmath>
#include <glm/geometric.hpp>

#include "tests/engine/Navigation/NavTestScene.h"

namespace Engine::NavTest {
namespace {

class QueryTest : public NavScene {
 protected:
  void SetUp() override {
    NavScene::SetUp();
    // An island that no path reaches.
    AddBox(_scene, "Island", Vec3(40.0f, -0.1f, 0.0f), Vec3(6.0f, 0.2f, 6.0f),
           NavMeshSourceRole::Walkable);
    ASSERT_TRUE(Build());
  }
};

TEST_F(QueryTest, SamplePositionFindsTheNearestFloorWithinTheRadius) {
  struct Case {
    Vec3 Source;
    float Radius;
    bool Hit;
    Vec3 Expected;
  };
  // In the wall at z = -0.2 the nearest floor is at z = -1, 0.8 m away: out of reach for 0.3,
  // within reach for 2. From x = 15 the floor's edge at 9.5 is 5.5 m away, so 2 misses and 6 hits.
  // A negative or NaN radius and a NaN position find nothing.
  const Case cases[] = {
      {{3.0f, 0.5f, -5.0f}, 1.0f, true, {3.0f, 0.0f, -5.0f}},  // above the floor
      {{3.0f, 0.0f, -0.2f}, 0.3f, false, {}},                  // in the wall, floor farther
      {{3.0f, 0.0f, -0.2f}, 2.0f, true, {3.0f, 0.0f, -1.0f}},  // in the wall, floor in reach
      {{15.0f, 0.0f, 2.0f}, 2.0f, false, {}},                  // off the edge
      {{15.0f, 0.0f, 2.0f}, 6.0f, true, {9.5f, 0.0f, 2.0f}},
      {{3.0f, 0.0f, -5.0f}, -1.0f, false, {}},
      {{3.0f, 0.0f, -5.0f}, NAN, false, {}},
      {{NAN, 0.0f, -5.0f}, 1.0f, false, {}},
  };
  for (const Case& c : cases) {
    NavMeshHit hit;
    const bool found = Nav().SamplePosition(c.Source, hit, c.Radius);
    EXPECT_EQ(found, c.Hit) << c.Source.x << " " << c.Source.z << " r " << c.Radius;
    EXPECT_EQ(hit.Hit, found);
    if (!found) {
      // A miss leaves an infinite distance, so code that compares distances without looking at the
      // return value does not take it for a near hit.
      EXPECT_TRUE(std::isinf(hit.Distance));
      continue;
    }
    EXPECT_NEAR(hit.Position.x, c.Expected.x, 0.3f);
    EXPECT_NEAR(hit.Position.y, c.Expected.y, 0.15f);
    EXPECT_NEAR(hit.Position.z, c.Expected.z, 0.3f);
    EXPECT_LE(hit.Distance, c.Radius);
    EXPECT_NEAR(hit.Distance, glm::distance(hit.Position, c.Source), 1e-4f);
  }
}

TEST_F(QueryTest, ClosestEdgeGivesPointNormalAndDistance) {
  struct Case {
    Vec3 Source;
    Vec3 Edge;
    Vec3 Normal;
  };
  // Edges lie at the wall's half thickness plus the radius, 0.5 + 0.5 = 1, and at 10 - 0.5 = 9.5
  // along the border. Normals point from the edge back to the walkable side.
  const Case cases[] = {
      {{0.0f, 0.0f, -3.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}},  // wall face + radius
      {{0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}},
      {{8.0f, 0.0f, -6.0f}, {9.5f, 0.0f, -6.0f}, {-1.0f, 0.0f, 0.0f}},  // floor border
  };
  for (const Case& c : cases) {
    NavMeshHit hit;
    ASSERT_TRUE(Nav().FindClosestEdge(c.Source, hit)) << c.Source.x << " " << c.Source.z;
    EXPECT_NEAR(hit.Position.x, c.Edge.x, 0.3f);
    EXPECT_NEAR(hit.Position.z, c.Edge.z, 0.3f);
    EXPECT_NEAR(glm::dot(hit.Normal, c.Normal), 1.0f, 0.05f);
    EXPECT_NEAR(
        hit.Distance,
        glm::distance(Vec3(c.Source.x, 0, c.Source.z), Vec3(hit.Position.x, 0, hit.Position.z)),
        0.15f);
  }
}

TEST_F(QueryTest, ClosestEdgeOutOfRangeOrOffMeshReportsNoEdge) {
  NavMeshHit hit;
  // The nearest edge is at z = -1, 4 m from here, so a range of 1 m ends before it.
  EXPECT_FALSE(
      Nav().FindClosestEdge(Vec3(0.0f, 0.0f, -5.0f), hit, NavigationSystem::kAllAreas, 1.0f));
  EXPECT_NEAR(hit.Position.z, -5.0f, 0.05f);  // the floor point under the query
  EXPECT_EQ(hit.Normal, Vec3(0.0f));
  EXPECT_TRUE(std::isinf(hit.Distance));

  EXPECT_FALSE(Nav().FindClosestEdge(Vec3(0.0f, 30.0f, -5.0f), hit));
  // With no floor near the query the position given comes back unchanged.
  EXPECT_EQ(hit.Position, Vec3(0.0f, 30.0f, -5.0f));
}

TEST_F(QueryTest, PathGoesAroundTheWall) {
  std::vector<Vec3> corners;
  corners.reserve(8);
  const Vec3 from(0.0f, 0.0f, -5.0f), to(0.0f, 0.0f, 5.0f);
  ASSERT_EQ(Nav().CalculatePath(from, to, corners), NavMeshPathStatus::Complete);
  // Start, end and at least one turn at the wall's end.
  ASSERT_GE(corners.size(), 3u);
  EXPECT_NEAR(glm::distance(corners.front(), from), 0.0f, 0.15f);
  EXPECT_NEAR(glm::distance(corners.back(), to), 0.0f, 0.15f);
  float longest = -100.0f, length = 0.0f;
  for (size_t i = 0; i < corners.size(); ++i) {
    // Holds the largest x among the corners, which shows how far out the path swings.
    longest = std::max(longest, corners[i].x);
    if (i > 0) length += glm::distance(corners[i - 1], corners[i]);
  }
  EXPECT_GE(longest, 6.4f);  // rounds the wall's end at x = 6 with the agent radius
  // Two legs of sqrt(6.5^2 + 5^2), about 8.2 m each, make 16.4 m; the slack of 0.5 allows for
  // corners that lie slightly off.
  EXPECT_GT(length, 2.0f * std::sqrt(6.5f * 6.5f + 5.0f * 5.0f) - 0.5f);

  // Straight when nothing is in the way.
  ASSERT_EQ(Nav().CalculatePath(Vec3(-5, 0, -5), Vec3(5, 0, -5), corners),
            NavMeshPathStatus::Complete);
  EXPECT_EQ(corners.size(), 2u);
}

TEST_F(QueryTest, PathToAnUnreachableOrMissingPoint) {
  std::vector<Vec3> corners;
  // The island begins at x = 37 and the course floor ends at 10, with nothing between them.
  EXPECT_EQ(Nav().CalculatePath(Vec3(0, 0, -5), Vec3(40, 0, 0), corners),
            NavMeshPathStatus::Partial);
  ASSERT_FALSE(corners.empty());
  EXPECT_LT(corners.back().x, 10.0f);  // ends on our floor, as near as it gets
  EXPECT_EQ(Nav().CalculatePath(Vec3(0, 50, -5), Vec3(0, 0, 5), corners),
            NavMeshPathStatus::Invalid);
  // The list still held the partial path's corners, so an invalid query has to clear it.
  EXPECT_TRUE(corners.empty());
  EXPECT_EQ(Nav().CalculatePath(Vec3(0, 0, -5), Vec3(0, 0, NAN), corners),
            NavMeshPathStatus::Invalid);
}

TEST_F(QueryTest, RaycastStopsAtTheWall) {
  NavMeshHit hit;
  // True means the way is blocked. The ray leaves z = -3 and meets the edge at -1, hence a
  // distance of 2.
  EXPECT_TRUE(Nav().Raycast(Vec3(0, 0, -3), Vec3(0, 0, 3), hit));
  EXPECT_NEAR(hit.Position.z, -1.0f, 0.3f);
  EXPECT_NEAR(hit.Normal.z, -1.0f, 0.05f);
  EXPECT_NEAR(hit.Distance, 2.0f, 0.3f);

  EXPECT_FALSE(Nav().Raycast(Vec3(-5, 0, -3), Vec3(5, 0, -3), hit));
  // On a clear way the position is the end of the ray, not a point on an edge.
  EXPECT_NEAR(hit.Position.x, 5.0f, 0.01f);
  EXPECT_FALSE(hit.Hit);
}

}  // namespace
}  // namespace Engine::NavTest
