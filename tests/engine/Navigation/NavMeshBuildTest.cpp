/*
 * Checks what a build takes in and what mesh comes out of it: which sources count, how settings
 * and areas shape the floor, and what is left after a failed build. Tests change the fixture's
 * sources or settings, call Build again and then probe the result with point samples, paths or the
 * build report. A change to a source shows only after the next build. Two tests go below that
 * level, one reading a box's world triangles and one supplying its own.
 */
#include <glm/geometric.hpp>

#include "engine/Navigation/NavMeshSurface.h"
#include "tests/engine/Navigation/NavTestScene.h"

namespace Engine::NavTest {
namespace {

using BuildTest = NavScene;

TEST_F(BuildTest, FloorWithWallBuildsAndReports) {
  ASSERT_TRUE(Build());
  const NavMeshBuildReport& r = Nav().LastBuild();
  EXPECT_TRUE(r.Success);
  EXPECT_TRUE(r.Message.empty());
  EXPECT_EQ(r.SourceCount, 2);
  // Two boxes of six faces, two triangles each: 2 * 6 * 2 = 24.
  EXPECT_EQ(r.TriangleCount, 24);
  EXPECT_GT(r.PolygonCount, 0);
  EXPECT_TRUE(Nav().HasNavMesh());
}

TEST_F(BuildTest, NothingWalkableFailsAndLeavesNoMesh) {
  // Built once first, so there is a mesh that the failing build has to take away.
  ASSERT_TRUE(Build());
  _floor->SetEnabled(false);
  LogCapture log;
  EXPECT_FALSE(Build());  // only the wall is left, and walls never become floor
  EXPECT_FALSE(Nav().HasNavMesh());
  EXPECT_FALSE(Nav().LastBuild().Message.empty());
  EXPECT_TRUE(log.Contains("Navigation mesh not built"));
  NavMeshHit hit;
  EXPECT_FALSE(Nav().SamplePosition(Vec3(0.0f, 0.0f, -5.0f), hit, 5.0f));
  // Starts with an entry so that the check below proves the call empties the list.
  std::vector<Vec3> corners{Vec3(1.0f)};
  EXPECT_EQ(Nav().CalculatePath(Vec3(0, 0, -5), Vec3(0, 0, 5), corners),
            NavMeshPathStatus::Invalid);
  EXPECT_TRUE(corners.empty());
}

TEST_F(BuildTest, NoSourcesAtAllFails) {
  // A scene of its own, because the fixture's already holds the floor and the wall.
  Scene empty;
  NavigationSystem& nav = empty.System<NavigationSystem>();
  EXPECT_FALSE(nav.Build(NavMeshBuildSettings{}));
  EXPECT_EQ(nav.LastBuild().SourceCount, 0);
  EXPECT_FALSE(nav.HasNavMesh());
}

TEST_F(BuildTest, InactiveSourcesAreLeftOutOfSceneBuild) {
  _wall->GetGameObject().SetActive(false);
  ASSERT_TRUE(Build());
  EXPECT_EQ(Nav().LastBuild().SourceCount, 1);
  EXPECT_TRUE(OnMesh(Vec3(0.0f, 0.0f, 0.0f)));  // where the wall would stand
}

TEST_F(BuildTest, ExplicitSourceListIsUsedAsGiven) {
  const NavMeshSource* only[] = {_floor};
  // The wall is still enabled in the scene; it is left out only because the list does not name it.
  ASSERT_TRUE(Nav().Build(_settings, only));
  EXPECT_EQ(Nav().LastBuild().SourceCount, 1);
  EXPECT_TRUE(OnMesh(Vec3(0.0f, 0.0f, 0.0f)));
}

TEST_F(BuildTest, SurfacesCollectTheirChildrenAndTheUnionOfAllSurfaces) {
  // Two more floors far away, each under its own surface; the course floor belongs to none.
  GameObject& a = _scene.CreateObject("SurfaceA");
  GameObject& b = _scene.CreateObject("SurfaceB");
  AddBox(_scene, "FloorA", Vec3(100.0f, -0.1f, 0.0f), Vec3(10.0f, 0.2f, 10.0f),
         NavMeshSourceRole::Walkable, &a.GetTransform());
  AddBox(_scene, "FloorB", Vec3(200.0f, -0.1f, 0.0f), Vec3(10.0f, 0.2f, 10.0f),
         NavMeshSourceRole::Walkable, &b.GetTransform());
  NavMeshSurface& sa = a.AddComponent<NavMeshSurface>();
  NavMeshSurface& sb = b.AddComponent<NavMeshSurface>();

  ASSERT_TRUE(sa.BuildNavMesh());
  EXPECT_TRUE(OnMesh(Vec3(100.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(OnMesh(Vec3(200.0f, 0.0f, 0.0f)));  // built by either surface, the mesh has both
  // The course floor is under neither surface, so collecting children leaves it out.
  EXPECT_FALSE(OnMesh(Vec3(0.0f, 0.0f, -5.0f)));

  ASSERT_TRUE(sb.BuildNavMesh());
  EXPECT_TRUE(OnMesh(Vec3(100.0f, 0.0f, 0.0f)));

  // A disabled surface drops out of the union, and its children with it, although their sources
  // are still enabled.
  sb.SetEnabled(false);
  ASSERT_TRUE(sa.BuildNavMesh());
  EXPECT_FALSE(OnMesh(Vec3(200.0f, 0.0f, 0.0f)));

  // This mode ignores the hierarchy: the course floor comes in, and so does FloorB although its
  // surface is still disabled.
  sa.SetCollectMode(NavMeshCollectMode::All);
  ASSERT_TRUE(sa.BuildNavMesh());
  EXPECT_TRUE(OnMesh(Vec3(0.0f, 0.0f, -5.0f)));
  EXPECT_TRUE(OnMesh(Vec3(200.0f, 0.0f, 0.0f)));
}

TEST_F(BuildTest, SettingsCarveTheAgentRadiusFromWalls) {
  for (const float radius : {0.25f, 0.5f, 1.0f}) {
    _settings.AgentRadius = radius;
    ASSERT_TRUE(Build());
    // From the wall's face, the nearest floor lies one agent radius out.
    NavMeshHit hit;
    ASSERT_TRUE(Nav().SamplePosition(Vec3(0.0f, 0.0f, -0.5f), hit, 3.0f)) << radius;
    // The wall's face is at z = -0.5, so radii 0.25, 0.5 and 1 expect -0.75, -1 and -1.5. The
    // tolerance of 0.2 is below the smallest step between them, so a radius that was ignored would
    // show.
    EXPECT_NEAR(hit.Position.z, -0.5f - radius, 0.2f) << radius;
    EXPECT_NEAR(hit.Position.y, 0.0f, 0.15f);
  }
}

TEST_F(BuildTest, LowObstaclesAreClimbedTallOnesBlock) {
  struct Case {
    float Height;
    bool Blocks;
  };
  for (const Case c : {Case{0.2f, false}, Case{1.0f, true}}) {
    _wall->SetBox(Vec3(0.0f), Vec3(16.0f, c.Height, 1.0f), NavMeshSourceRole::Obstacle);
    // Centred at half its height so that the base rests on y = 0: a 0.2 m wall sits at y = 0.1.
    _wall->GetTransform().SetPosition(Vec3(-2.0f, c.Height * 0.5f, 0.0f));
    ASSERT_TRUE(Build());
    std::vector<Vec3> corners;
    ASSERT_EQ(Nav().CalculatePath(Vec3(0, 0, -5), Vec3(0, 0, 5), corners),
              NavMeshPathStatus::Complete);
    // The path is complete either way, because the gap stays open. Two corners mean a straight
    // walk over the obstacle, more mean a detour.
    EXPECT_EQ(corners.size() > 2, c.Blocks) << "height " << c.Height;
  }
}

TEST_F(BuildTest, RotatedAndMirroredBoxesGiveOutwardFaces) {
  GameObject& go = _scene.CreateObject("Mirrored");
  go.GetTransform().SetPosition(Vec3(3.0f, 2.0f, -1.0f));
  go.GetTransform().SetEulerAngles(Vec3(0.0f, 30.0f, 0.0f));
  // A negative scale on one axis mirrors the box and reverses the winding of its triangles. Unless
  // that is made up for, the normals point inwards and the top would not count as floor.
  go.GetTransform().SetLocalScale(Vec3(-2.0f, 1.0f, 1.0f));
  NavMeshSource& s = go.AddComponent<NavMeshSource>();
  s.SetBox(Vec3(0.5f, 0.0f, 0.0f), Vec3(1.0f, 2.0f, 3.0f), NavMeshSourceRole::Walkable);
  std::vector<Vec3> tris;
  s.AppendWorldTriangles(tris);
  ASSERT_EQ(tris.size(), 36u);
  // The box is offset from its object's origin, so its centre has to go through the same transform
  // as its corners.
  const Vec3 centre = go.GetTransform().TransformPoint(Vec3(0.5f, 0.0f, 0.0f));
  int up = 0;
  for (size_t i = 0; i < tris.size(); i += 3) {
    const Vec3 n = glm::cross(tris[i + 1] - tris[i], tris[i + 2] - tris[i]);
    const Vec3 mid = (tris[i] + tris[i + 1] + tris[i + 2]) / 3.0f;
    // In a convex box the way from the centre to a face runs along that face's outward normal, so
    // a positive dot product means outward.
    EXPECT_GT(glm::dot(n, mid - centre), 0.0f) << "triangle " << i / 3;
    if (glm::normalize(n).y > 0.99f) ++up;
  }
  EXPECT_EQ(up, 2);  // exactly the top face is floor
}

TEST_F(BuildTest, TriangleMeshSourceIsFloorOnlyFacingUp) {
  _floor->SetEnabled(false);
  _wall->SetEnabled(false);
  GameObject& go = _scene.CreateObject("Ramp");
  NavMeshSource& s = go.AddComponent<NavMeshSource>();
  const Vec3 v[] = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
  // Winding decides the side: for 0, 2, 1 the cross product of (10, 0, 10) and (10, 0, 0) is (0,
  // 100, 0), which points up. Index 99 has no vertex among the four, so that triangle is dropped
  // and two are counted.
  const int upward[] = {0, 2, 1, 0, 3, 2, 0, 1, 99};  // the last triangle is out of range
  s.SetMesh(v, upward, NavMeshSourceRole::Walkable);
  ASSERT_TRUE(Build());
  EXPECT_EQ(Nav().LastBuild().TriangleCount, 2);
  EXPECT_TRUE(OnMesh(Vec3(0.0f, 0.0f, 0.0f)));

  // The same square wound the other way faces down, which leaves nothing to walk on.
  const int downward[] = {0, 1, 2, 0, 2, 3};
  s.SetMesh(v, downward, NavMeshSourceRole::Walkable);
  EXPECT_FALSE(Build());
}

TEST_F(BuildTest, AreasBecomeMaskBits) {
  NavMeshSource& strip = AddBox(_scene, "Strip", Vec3(0.0f, -0.05f, -5.0f), Vec3(20.0f, 0.3f, 2.0f),
                                NavMeshSourceRole::Walkable);
  strip.SetArea(3);
  ASSERT_TRUE(Build());
  NavMeshHit hit;
  // The strip spans z from -6 to -4, so plain floor is about 1 m away. With a radius of 0.3 only
  // the strip can answer, and masking out its area leaves no hit.
  ASSERT_TRUE(Nav().SamplePosition(Vec3(0.0f, 0.05f, -5.0f), hit, 0.3f));
  EXPECT_EQ(hit.Mask, 1 << 3);
  EXPECT_FALSE(Nav().SamplePosition(Vec3(0.0f, 0.05f, -5.0f), hit, 0.3f, ~(1 << 3)));
  ASSERT_TRUE(Nav().SamplePosition(Vec3(0.0f, 0.0f, -8.0f), hit, 0.3f));
  // A source without an area set is area 0, hence 1 << 0 = 1.
  EXPECT_EQ(hit.Mask, 1);
  // An area past the end is clamped to the last one.
  strip.SetArea(40);
  EXPECT_EQ(strip.Area(), NavMeshSource::kAreaCount - 1);
}

}  // namespace
}  // namespace Engine::NavTest
