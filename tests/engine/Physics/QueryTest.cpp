/*
 * Checks ray, line and sphere-overlap queries and the bookkeeping behind them: transform syncing,
 * the layer matrix, the static stamp and the question whether moving colliders exist. Each test
 * builds its own PhysicsScene, so no world state passes from one to the next. Two tables drive the
 * shape tests: a row is one query against a fixed set of shapes, and its name becomes part of the
 * test's name. Where a transform changes after its collider was added, SyncTransforms or Step
 * comes before the query, while resizing, switching and layer changes are queried straight away.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PhysicsFixture.h"

namespace {

using Engine::LayerSet;
using Engine::QueryTriggers;
using Engine::RaycastHit;
using Engine::Vec3;
using PhysicsTest::PhysicsScene;

constexpr float kEps = 1e-4f;
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Compares by component. A NaN component fails, because its difference is never within the
// tolerance.
void ExpectVec(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, kEps);
  EXPECT_NEAR(actual.y, expected.y, kEps);
  EXPECT_NEAR(actual.z, expected.z, kEps);
}

// One ray and what it should meet. Rows that expect a miss leave Distance and Normal empty, as the
// test returns before reading them.
struct RayCase {
  const char* Name;
  Vec3 Origin;
  Vec3 Direction;
  // The limit is inclusive: a face 4 away is hit with 4 and missed with 3.99. Infinity is
  // accepted; NaN and negative limits must give a miss.
  float MaxDistance;
  const char* Expected;  // object name, or nullptr for a miss
  float Distance;
  Vec3 Normal;
};

class RaycastShapes : public ::testing::TestWithParam<RayCase> {};

TEST_P(RaycastShapes, HitsTheClosestSurfaceExactly) {
  PhysicsScene s;
  s.Box("wall", {0, 1, 5}, {2, 2, 2});
  s.Box("diamond", {20, 1, 5}, {2, 2, 2}, 45.0f);
  // Scaling a width of 1 by 4 makes the box span x from -22 to -18, so a ray starting at -30
  // travels 8.
  s.Box("stretched", {-20, 1, 5}, {1, 2, 2}).GetTransform().SetLocalScale({4, 1, 1});
  s.Sphere("ball", {0, 1, -10}, 1.0f);
  s.Capsule("pill", {10, 1, -10}, 0.5f, 2.0f);
  s.World.SyncTransforms();  // the scale was set after the collider went in
  const RayCase& c = GetParam();
  RaycastHit hit;
  const bool found = s.World.Raycast(c.Origin, c.Direction, c.MaxDistance, hit);
  // A miss must not leave a rejected candidate's data behind: the collider stays null and the
  // normal zero.
  if (!c.Expected) {
    EXPECT_FALSE(found);
    EXPECT_EQ(hit.Collider, nullptr);
    EXPECT_EQ(hit.Normal, Vec3(0.0f));
    return;
  }
  // Stops the test here on a miss, before the null collider would be dereferenced below.
  ASSERT_TRUE(found);
  EXPECT_EQ(hit.Collider->GetGameObject().Name(), c.Expected);
  EXPECT_NEAR(hit.Distance, c.Distance, kEps);
  ExpectVec(hit.Normal, c.Normal);
  // Distances are in world units whatever the direction's length: {0, 0, 7} still reports 4 to the
  // wall. The row with a zero direction, which can't be normalised, has returned by now.
  const Vec3 dir = glm::normalize(c.Direction);
  ExpectVec(hit.Point, c.Origin + dir * c.Distance);
}

// The diamond's nearest edge is half a diagonal, sqrt(2), in front of its centre at z 5. The ray
// runs 0.1 beside that edge and the face slopes at 45 degrees, so it travels 0.1 further: 5 -
// 1.4142 + 0.1 = 3.6858.
const float kDiamondFace = 5.0f - std::sqrt(2.0f) + 0.1f;
// Size of the x and z parts of a unit normal at 45 degrees, about 0.7071.
const float kHalfSqrt2 = std::sqrt(0.5f);

// The wall spans y 0 to 2 and z 4 to 6, which gives 4 to its front and 7 down from y 9. The row
// that looks away is capped at 5 because the ball's surface lies 9 behind. A ray 0.6 off the
// ball's centre meets it sqrt(1 - 0.36) = 0.8 before the centre plane, so at 9.2. The capsule's
// height of 2 includes its caps, putting its ends at y 0 and 2. A ray that starts inside a shape
// does not hit it on the way out.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaycastShapes,
    ::testing::Values(
        RayCase{"front_face", {0, 1, 0}, {0, 0, 1}, 100, "wall", 4, {0, 0, -1}},
        RayCase{"unnormalised_direction", {0, 1, 0}, {0, 0, 7}, 100, "wall", 4, {0, 0, -1}},
        RayCase{"side_face", {-5, 1, 5.5f}, {1, 0, 0}, 100, "wall", 4, {-1, 0, 0}},
        RayCase{"top_face_from_above", {0.3f, 9, 5}, {0, -1, 0}, 100, "wall", 7, {0, 1, 0}},
        RayCase{"away_misses", {0, 1, 0}, {0, 0, -1}, 5, nullptr, 0, {}},
        RayCase{"too_short_misses", {0, 1, 0}, {0, 0, 1}, 3.99f, nullptr, 0, {}},
        RayCase{"exactly_long_enough", {0, 1, 0}, {0, 0, 1}, 4, "wall", 4, {0, 0, -1}},
        RayCase{"starts_inside_passes_out", {0, 1, 5}, {0, 0, 1}, 100, nullptr, 0, {}},
        RayCase{"zero_direction", {0, 1, 0}, {0, 0, 0}, 100, nullptr, 0, {}},
        RayCase{"nan_direction", {0, 1, 0}, {kNaN, 0, 1}, 100, nullptr, 0, {}},
        RayCase{"nan_distance", {0, 1, 0}, {0, 0, 1}, kNaN, nullptr, 0, {}},
        RayCase{"negative_distance", {0, 1, 0}, {0, 0, 1}, -1, nullptr, 0, {}},
        RayCase{"infinite_origin", {kInf, 1, 0}, {0, 0, 1}, 100, nullptr, 0, {}},
        RayCase{"infinite_distance", {0, 1, 0}, {0, 0, 1}, kInf, "wall", 4, {0, 0, -1}},
        RayCase{"grazing_above_edge_misses", {0, 2.001f, 0}, {0, 0, 1}, 100, nullptr, 0, {}},
        RayCase{"just_under_top_edge", {0, 1.999f, 0}, {0, 0, 1}, 100, "wall", 4, {0, 0, -1}},
        RayCase{"rotated_box_face",
                {20.1f, 1, 0},
                {0, 0, 1},
                100,
                "diamond",
                kDiamondFace,
                {kHalfSqrt2, 0, -kHalfSqrt2}},
        RayCase{"scaled_box", {-30, 1, 5}, {1, 0, 0}, 100, "stretched", 8, {-1, 0, 0}},
        RayCase{"sphere", {0, 1, 0}, {0, 0, -1}, 100, "ball", 9, {0, 0, 1}},
        RayCase{
            "sphere_off_centre", {0.6f, 1, 0}, {0, 0, -1}, 100, "ball", 10 - 0.8f, {0.6f, 0, 0.8f}},
        RayCase{"capsule_side", {10, 1.4f, 0}, {0, 0, -1}, 100, "pill", 9.5f, {0, 0, 1}},
        RayCase{"capsule_top_cap", {10, 5, -10}, {0, -1, 0}, 100, "pill", 3, {0, 1, 0}},
        RayCase{"capsule_bottom_cap", {10, -5, -10}, {0, 1, 0}, 100, "pill", 5, {0, -1, 0}}),
    [](const ::testing::TestParamInfo<RayCase>& p) { return std::string(p.param.Name); });

TEST(Raycast, CornerHitIsExactFromEveryDiagonal) {
  // Rays aimed straight at a box corner and just beside it: the distance must be the exact one.
  PhysicsScene s;
  // Half extents of 1 put the vertical edges at x and z of plus or minus 1, which are the signs
  // looped over below.
  s.Box("wall", {0, 1, 0}, {2, 2, 2});
  for (int sx : {-1, 1})
    for (int sz : {-1, 1})
      for (float miss : {0.0f, 1e-3f, -1e-3f}) {
        const Vec3 corner(float(sx), 1.0f, float(sz));
        const Vec3 dir = glm::normalize(Vec3(-float(sx), 0.0f, -float(sz)));
        // The ray's direction turned a quarter circle in the horizontal plane, so a shift along it
        // changes the aim but not the heading.
        const Vec3 side = glm::normalize(Vec3(-dir.z, 0.0f, dir.x));
        // Starts 3 back from the corner. With a shift of 0.001 the ray passes the edge and meets a
        // face slanted at 45 degrees, 0.001 later, so the distance is 3.001.
        const Vec3 origin = corner - dir * 3.0f + side * miss;
        RaycastHit hit;
        ASSERT_TRUE(s.World.Raycast(origin, dir, 10.0f, hit));
        // Beside the corner the ray travels a little further along the slanted approach.
        EXPECT_NEAR(hit.Distance, 3.0f + std::fabs(miss), 1e-4f) << sx << " " << sz << " " << miss;
        // Either face may answer at a corner, so the normal's length is checked and not its
        // direction.
        EXPECT_NEAR(glm::length(hit.Normal), 1.0f, 1e-6f);
      }
}

TEST(Raycast, PicksTheNearestOfSeveralAndTiesGoToTheLowerId) {
  PhysicsScene s;
  // Added first and so lowest in id, yet its face is 8 away against the twins' 4: distance decides
  // before id does.
  s.Box("far", {0, 1, 9}, {2, 2, 2});
  auto& first = s.Box("twin_a", {0, 1, 5}, {2, 2, 2});
  s.Box("twin_b", {0, 1, 5}, {2, 2, 2});
  RaycastHit hit;
  ASSERT_TRUE(s.World.Raycast({0, 1, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(hit.Collider, &first);
  EXPECT_NEAR(hit.Distance, 4.0f, kEps);
}

TEST(Raycast, LayersAndTriggersFilterWhatCounts) {
  PhysicsScene s;
  s.Box("wall", {0, 1, 10}, {2, 2, 2}, 0.0f, 3);
  // Stands in front of the wall, so the wall can be the answer only when the zone has been
  // filtered out. The first query shows that triggers count by default.
  s.Sphere("zone", {0, 1, 5}, 1.0f, true, 5);
  RaycastHit hit;
  ASSERT_TRUE(s.World.Raycast({0, 1, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(hit.Collider->GetGameObject().Name(), "zone");
  ASSERT_TRUE(
      s.World.Raycast({0, 1, 0}, {0, 0, 1}, 100, hit, LayerSet::All(), QueryTriggers::Ignore));
  EXPECT_EQ(hit.Collider->GetGameObject().Name(), "wall");
  ASSERT_TRUE(s.World.Raycast({0, 1, 0}, {0, 0, 1}, 100, hit, LayerSet{3}));
  EXPECT_EQ(hit.Collider->GetGameObject().Name(), "wall");
  EXPECT_FALSE(s.World.Raycast({0, 1, 0}, {0, 0, 1}, 100, hit, LayerSet{4}));
  // A layer change is seen at once: the layer is read from the object.
  s.Scene.Find("wall")->SetLayer(4);
  // No sync or step comes between the layer change and this query.
  EXPECT_TRUE(s.World.Raycast({0, 1, 0}, {0, 0, 1}, 100, hit, LayerSet{4}));
}

TEST(Raycast, SwitchedOffCollidersAreNotHit) {
  PhysicsScene s;
  auto& wall = s.Box("wall", {0, 1, 5}, {2, 2, 2});
  RaycastHit hit;
  wall.SetEnabled(false);
  EXPECT_FALSE(s.World.Raycast({0, 1, 0}, {0, 0, 1}, 100, hit));
  wall.SetEnabled(true);
  EXPECT_TRUE(s.World.Raycast({0, 1, 0}, {0, 0, 1}, 100, hit));
  wall.GetGameObject().SetActive(false);
  EXPECT_FALSE(s.World.Raycast({0, 1, 0}, {0, 0, 1}, 100, hit));
  // Switched on again before it is destroyed, so the miss below is due to the destruction and not
  // to the inactive object.
  wall.GetGameObject().SetActive(true);
  s.Scene.Destroy(wall.GetGameObject());
  // Lets a frame pass after Destroy before the world is asked whether the collider has gone.
  s.Step();
  EXPECT_FALSE(s.World.Raycast({0, 1, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(s.World.ColliderCount(), 0u);
}

TEST(Raycast, MovedStaticColliderIsRefiledAtTheNextSync) {
  PhysicsScene s;
  auto& wall = s.Box("wall", {0, 1, 5}, {2, 2, 2});
  RaycastHit hit;
  // Far enough away that the old place and the new one cannot both answer the same ray.
  wall.GetTransform().SetPosition({300, 1, 5});
  s.World.SyncTransforms();
  EXPECT_FALSE(s.World.Raycast({0, 1, 0}, {0, 0, 1}, 100, hit));
  ASSERT_TRUE(s.World.Raycast({300, 1, 0}, {0, 0, 1}, 100, hit));
  EXPECT_NEAR(hit.Distance, 4.0f, kEps);
  // The physics step syncs on its own.
  wall.GetTransform().SetPosition({0, 1, 8});
  s.Step();
  ASSERT_TRUE(s.World.Raycast({0, 1, 0}, {0, 0, 1}, 100, hit));
  // The centre is now at z 8 with a half depth of 1, so the near face is at 7.
  EXPECT_NEAR(hit.Distance, 7.0f, kEps);
  // Changing the size takes effect at once.
  wall.SetSize({2, 2, 4});
  ASSERT_TRUE(s.World.Raycast({0, 1, 0}, {0, 0, 1}, 100, hit));
  // The new depth of 4 brings the near face to 8 - 2 = 6, with no sync after the resize.
  EXPECT_NEAR(hit.Distance, 6.0f, kEps);
}

// The sync skips transforms that have not changed and leaves a pick-up that turns in place filed
// where it is: each way must still see every move, whoever makes it.
TEST(OverlapSphere, StaticTriggersFollowTheirAncestorsTurnsAndCellChanges) {
  PhysicsScene s;
  // The gem hangs two levels down and holds the only collider, so moves of rig and arm reach it
  // through the hierarchy alone. Its centre starts at 0 + 1 + 0.5 = 1.5 along x.
  Engine::GameObject& rig = s.Object("rig", {0, 0, 0});
  Engine::GameObject& arm = s.Scene.CreateObject("arm", &rig.GetTransform());
  arm.GetTransform().SetLocalPosition({1, 0, 0});
  Engine::GameObject& gem = s.Scene.CreateObject("gem", &arm.GetTransform());
  gem.GetTransform().SetLocalPosition({0.5f, 1, 0});
  auto& sphere = gem.AddComponent<Engine::SphereCollider>();
  sphere.SetRadius(0.25f);
  sphere.SetTrigger(true);
  // Becomes the rig's parent in the last move.
  Engine::GameObject& elsewhere = s.Object("elsewhere", {40, 0, 40});
  s.World.SyncTransforms();

  std::vector<Engine::Collider*> found;
  // Probe and gem radii add up to 0.35, so this passes only if the world has the gem within that
  // distance of the point. It relies on OverlapSphere replacing what the vector held before.
  auto foundAt = [&](Vec3 at) {
    s.World.OverlapSphere(at, 0.1f, found);
    return found.size() == 1 && found[0] == &sphere;
  };
  struct Move {
    const char* What;
    std::function<void()> Apply;
    Vec3 Expected;  // where the gem's centre is afterwards
  };
  // The order matters, as each expected centre builds on the moves before it. With the rig at 10
  // and the arm at 1.2, the gem's 0.5 gives 11.7. Turning the arm by 90 degrees swings that 0.5
  // from +x to -z, giving x 11.2 and z -0.5. Re-parenting with false keeps the rig's local
  // position, so the new parent's 40 is added on both axes: 11.2 becomes 51.2 and -0.6 becomes
  // 39.4.
  const std::vector<Move> moves = {
      {"its grandparent moves",
       [&] {
         rig.GetTransform().SetPosition({10, 0, 0});
       },
       {11.5f, 1, 0}},
      {"it turns in place",
       [&] { gem.GetTransform().Rotate(Engine::kVec3Up, 37.0f); },
       {11.5f, 1, 0}},
      {"its parent moves within the cell",
       [&] {
         arm.GetTransform().SetLocalPosition({1.2f, 0, 0});
       },
       {11.7f, 1, 0}},
      {"its parent turns it into the next cells",
       [&] {
         arm.GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), Engine::kVec3Up));
       },
       {11.2f, 1, -0.5f}},
      // Off the axes now, so turns in place leave its shape as it is and are not looked at.
      {"it turns in place off the axes",
       [&] { gem.GetTransform().Rotate(Engine::kVec3Up, 50.0f); },
       {11.2f, 1, -0.5f}},
      {"it moves a little after turning",
       [&] {
         gem.GetTransform().SetLocalPosition({0.6f, 1, 0});
       },
       {11.2f, 1, -0.6f}},
      {"it turns again",
       [&] { gem.GetTransform().Rotate(Engine::kVec3Right, 30.0f); },
       {11.2f, 1, -0.6f}},
      {"its grandparent is re-parented",
       [&] { rig.GetTransform().SetParent(&elsewhere.GetTransform(), false); },
       {51.2f, 1, 39.4f}},
  };
  Vec3 before = {1.5f, 1, 0};
  ASSERT_TRUE(foundAt(before));
  for (const Move& m : moves) {
    m.Apply();
    // Reading the transform first must not hide the change from the sync.
    ExpectVec(gem.GetTransform().Position(), m.Expected);
    s.World.SyncTransforms();
    EXPECT_TRUE(foundAt(m.Expected)) << m.What;
    // After a short move the probe at the old place may still touch the gem: going from 11.5 to
    // 11.7 is 0.2, within the 0.35 reach. The old place is therefore checked only after longer
    // moves.
    if (glm::length(m.Expected - before) > 0.5f) {
      EXPECT_FALSE(foundAt(before)) << m.What;
    }
    before = m.Expected;
  }
  // Many turns in place later it is still filed once.
  for (int i = 0; i < 100; ++i) {
    gem.GetTransform().Rotate(Engine::kVec3Up, 7.0f);
    s.World.SyncTransforms();
  }
  s.World.OverlapSphere(before, 1.0f, found);
  EXPECT_EQ(found.size(), 1u);
}

TEST(Raycast, CollidersFarBeyondTheGridStillCount) {
  PhysicsScene s;
  s.Box("near", {0, 1, 5}, {2, 2, 2});
  // Neighbouring floats are 1 apart at 1e7, so the box's sides at plus and minus 1 can still be
  // represented exactly.
  s.Box("remote", {1e7f, 1, 0}, {2, 2, 2});
  s.Box("huge", {0, -500, 0}, {1e6f, 2, 1e6f});
  RaycastHit hit;
  ASSERT_TRUE(s.World.Raycast({1e7f, 1, -10}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(hit.Collider->GetGameObject().Name(), "remote");
  // Starts at x 3 to pass beside the near box. The huge box's top is at y -499, so from y 1 the
  // way down is 500.
  ASSERT_TRUE(s.World.Raycast({3, 1, 0}, {0, -1, 0}, kInf, hit));
  EXPECT_EQ(hit.Collider->GetGameObject().Name(), "huge");
  // Wider than kEps, since floats near 500 are already about 3e-5 apart.
  EXPECT_NEAR(hit.Distance, 500.0f, 1e-2f);
}

TEST(Raycast, NonFiniteTransformTakesPartInNothing) {
  PhysicsScene s;
  auto& bad = s.Box("bad", {0, 1, 5}, {2, 2, 2});
  // The box was valid when added, so the sync has to take it out of its old place too; otherwise
  // the ray below would stop there at 4 and not at the wall.
  bad.GetTransform().SetPosition({kNaN, 1, 5});
  s.World.SyncTransforms();
  s.Box("wall", {0, 1, 9}, {2, 2, 2});
  RaycastHit hit;
  ASSERT_TRUE(s.World.Raycast({0, 1, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(hit.Collider->GetGameObject().Name(), "wall");
  std::vector<Engine::Collider*> found;
  // The sphere takes in both the old place and the wall, so a count of 1 means the wall alone.
  EXPECT_EQ(s.World.OverlapSphere({0, 1, 5}, 100.0f, found), 1u);
}

TEST(Linecast, StopsAtItsEndPoint) {
  PhysicsScene s;
  s.Box("wall", {0, 1, 5}, {2, 2, 2});
  RaycastHit hit;
  // The wall's face is at z 4: a line ending at 3.9 falls short and one ending at 4.1 crosses it.
  EXPECT_FALSE(s.World.Linecast({0, 1, 0}, {0, 1, 3.9f}, hit));
  EXPECT_EQ(hit.Normal, Vec3(0.0f));
  ASSERT_TRUE(s.World.Linecast({0, 1, 0}, {0, 1, 4.1f}, hit));
  // The distance is in world units, not a fraction of the line's length.
  EXPECT_NEAR(hit.Distance, 4.0f, kEps);
  EXPECT_FALSE(s.World.Linecast({0, 1, 0}, {0, 1, 0}, hit));  // zero length
}

struct OverlapCase {
  const char* Name;
  Vec3 Center;
  float Radius;
  // Listed in the order the test creates the shapes, which is also id order; the comparison checks
  // order as well as content.
  std::vector<std::string> Expected;
};

class OverlapShapes : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(OverlapShapes, FindsEveryTouchingColliderInIdOrder) {
  PhysicsScene s;
  s.Box("box", {0, 0, 0}, {2, 2, 2});
  s.Box("diamond", {10, 0, 0}, {2, 2, 2}, 45.0f);
  s.Sphere("ball", {0, 0, 10}, 1.0f);
  s.Capsule("pill", {10, 0, 10}, 0.5f, 3.0f);
  const OverlapCase& c = GetParam();
  std::vector<Engine::Collider*> found;
  // The returned count is checked apart from the vector's contents, which are compared by name
  // below.
  EXPECT_EQ(s.World.OverlapSphere(c.Center, c.Radius, found), c.Expected.size());
  std::vector<std::string> names;
  for (auto* col : found) names.push_back(col->GetGameObject().Name());
  EXPECT_EQ(names, c.Expected);
}

// Distance from the probe at (1.5, 1.5) to the box corner at (1, 1): sqrt(0.25 + 0.25), about
// 0.7071. The rows go 0.001 to either side of it.
const float kCornerGap = std::sqrt(0.5f);

// Shapes are solid here, unlike for rays: a tiny sphere inside the box finds it though no face is
// near. Exact contact counts, as the ball ends at z 11 and the probe begins there. The diamond's
// vertex is sqrt(2) from its centre and the probe 0.5 beyond, so 0.49 misses and 0.51 reaches. The
// capsule's top is at y 1.5: a probe of radius 0.5 at 2.1 stops at 1.6, while one at 1.9 gets down
// to 1.4.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlapShapes,
    ::testing::Values(
        OverlapCase{"box_corner_short", {1.5f, 0, 1.5f}, kCornerGap - 1e-3f, {}},
        OverlapCase{"box_corner_reached", {1.5f, 0, 1.5f}, kCornerGap + 1e-3f, {"box"}},
        OverlapCase{"centre_inside_box", {0.2f, 0.1f, 0}, 0.01f, {"box"}},
        OverlapCase{"rotated_box_vertex", {10 + std::sqrt(2.0f) + 0.5f, 0, 0}, 0.49f, {}},
        OverlapCase{
            "rotated_box_vertex_reached", {10 + std::sqrt(2.0f) + 0.5f, 0, 0}, 0.51f, {"diamond"}},
        OverlapCase{"sphere_touching", {0, 0, 11.5f}, 0.5f, {"ball"}},
        OverlapCase{"capsule_above_cap", {10, 2.1f, 10}, 0.5f, {}},
        OverlapCase{"capsule_cap_reached", {10, 1.9f, 10}, 0.5f, {"pill"}},
        OverlapCase{"everything", {5, 0, 5}, 20.0f, {"box", "diamond", "ball", "pill"}},
        OverlapCase{"negative_radius", {0, 0, 0}, -1.0f, {}},
        OverlapCase{"nan_radius", {0, 0, 0}, kNaN, {}},
        OverlapCase{"nan_centre", {kNaN, 0, 0}, 5.0f, {}}),
    [](const ::testing::TestParamInfo<OverlapCase>& p) { return std::string(p.param.Name); });

TEST(OverlapSphere, FiltersAndCallerBuffers) {
  PhysicsScene s;
  // Sphere i sits on layer i and the odd ones are triggers. Ignoring triggers leaves 0, 2 and 4;
  // layers 1 and 2 give one trigger and one solid sphere.
  for (int i = 0; i < 6; ++i)
    s.Sphere(PhysicsTest::Name("s", i), {float(i), 0, 0}, 0.4f, i % 2 == 1, i);
  std::vector<Engine::Collider*> found;
  EXPECT_EQ(
      s.World.OverlapSphere({2.5f, 0, 0}, 10.0f, found, LayerSet::All(), QueryTriggers::Ignore),
      3u);
  EXPECT_EQ(s.World.OverlapSphere({2.5f, 0, 0}, 10.0f, found, LayerSet{1, 2}), 2u);
  // A small buffer keeps the lowest ids, in order.
  Engine::Collider* buffer[2] = {};
  // Six spheres match, but the result is the number written to the buffer, not the number of
  // matches.
  EXPECT_EQ(s.World.OverlapSphere({2.5f, 0, 0}, 10.0f, std::span<Engine::Collider*>(buffer)), 2u);
  EXPECT_EQ(buffer[0]->GetGameObject().Name(), "s0");
  EXPECT_EQ(buffer[1]->GetGameObject().Name(), "s1");
  EXPECT_EQ(s.World.OverlapSphere({2.5f, 0, 0}, 10.0f, std::span<Engine::Collider*>()), 0u);
}

TEST(PhysicsWorld, LayerMatrixIsSymmetricAndIgnoresBadLayers) {
  PhysicsScene s;
  EXPECT_TRUE(s.World.LayersInteract(3, 7));
  // Set as (7, 3) and read back both ways round; the pair of layer 3 with itself must stay as it
  // was.
  s.World.SetLayerCollision(7, 3, false);
  EXPECT_FALSE(s.World.LayersInteract(3, 7));
  EXPECT_FALSE(s.World.LayersInteract(7, 3));
  EXPECT_TRUE(s.World.LayersInteract(3, 3));
  // Layers run from 0 to 31, so these two calls must change nothing. Cut down to five bits, -1
  // would become 31, which is why the pair 3 and 31 is checked at the end.
  s.World.SetLayerCollision(-1, 3, false);
  s.World.SetLayerCollision(32, 3, false);
  EXPECT_FALSE(s.World.LayersInteract(-1, 3));
  EXPECT_TRUE(s.World.LayersInteract(3, 31));
}

// The static stamp lets a caller keep query answers while it holds: it must move on with every
// change a query against colliders without a body could see, and with nothing else.
TEST(PhysicsWorld, StaticStampMovesWithEveryChangeToCollidersWithoutABody) {
  PhysicsScene s;
  Engine::BoxCollider& wall = s.Box("wall", {0, 1, 5}, {4, 2, 0.3f});
  Engine::SphereCollider& mover = s.Mover("mover", {3, 1, 0}, 0.5f, false, 4);
  Engine::SphereCollider& gem = s.Sphere("gem", {2.5f, 1, 3.5f}, 0.3f, true);
  Engine::SphereCollider& offset = s.Sphere("offset", {-2.5f, 1, 3.5f}, 0.3f, true);
  // Puts the sphere's centre 0.5 away from the point it turns about, so a turn carries it along.
  // The gem's centre is on its own pivot and stays put.
  offset.SetCenter({0.5f, 0, 0});
  // Settles the set-up first, so the row that changes nothing starts from a steady stamp.
  s.World.SyncTransforms();
  struct Change {
    const char* What;
    std::function<void()> Apply;
    // Whether the stamp must differ after the change and a sync.
    bool Moves;
  };
  // Rows share one scene and run in order. Setting layer 6 a second time is a non-change only
  // because the row before has set it, and switching the wall on counts because it was just
  // switched off. A turn matters for the box, whose outline changes, but not for a sphere centred
  // on its pivot.
  const std::vector<Change> changes = {
      {"nothing", [] {}, false},
      {"a body moving",
       [&] {
         mover.GetTransform().SetPosition({3, 1, 2});
       },
       false},
      {"a wall moving",
       [&] {
         wall.GetTransform().SetPosition({0, 1, 4});
       },
       true},
      {"a wall turning", [&] { wall.GetTransform().Rotate(Engine::kVec3Up, 30.0f); }, true},
      {"a pick-up turning on the spot", [&] { gem.GetTransform().Rotate(Engine::kVec3Up, 30.0f); },
       false},
      {"a pick-up turning about a slanted axis",
       [&] {
         gem.GetTransform().Rotate({1, 1, 0}, 80.0f);
       },
       false},
      {"a pick-up moving after its turns",
       [&] {
         gem.GetTransform().SetPosition({2.5f, 1, 3});
       },
       true},
      {"a pick-up turning about an offset centre",
       [&] { offset.GetTransform().Rotate(Engine::kVec3Up, 30.0f); }, true},
      {"a wall resized",
       [&] {
         wall.SetSize({5, 2, 0.3f});
       },
       true},
      {"a wall made a trigger", [&] { wall.SetTrigger(true); }, true},
      {"a wall's object on another layer", [&] { wall.GetGameObject().SetLayer(6); }, true},
      {"a wall's object put on the layer it has", [&] { wall.GetGameObject().SetLayer(6); }, false},
      {"a wall switched off", [&] { wall.SetEnabled(false); }, true},
      {"a wall switched on", [&] { wall.SetEnabled(true); }, true},
      {"a wall added",
       [&] {
         s.Box("another", {0, 1, -5}, {4, 2, 0.3f});
       },
       true},
  };
  for (const Change& c : changes) {
    const uint64_t before = s.World.StaticStamp();
    c.Apply();
    s.World.SyncTransforms();
    // Tests only whether the stamp differs; how far it moves on is left open.
    EXPECT_EQ(s.World.StaticStamp() != before, c.Moves) << c.What;
  }
}

TEST(PhysicsWorld, HasMovingCollidersLooksAtTheLayersAndTheTriggerRule) {
  PhysicsScene s;
  s.Box("wall", {0, 1, 5}, {4, 2, 0.3f}, 0.0f, 2);
  // The wall has no body, so even with all layers asked for nothing counts as moving.
  EXPECT_FALSE(s.World.HasMovingColliders(Engine::LayerSet::All()));
  s.Mover("sensor", {3, 1, 0}, 0.5f, true, 4);
  EXPECT_TRUE(s.World.HasMovingColliders(Engine::LayerSet::Of(4)));
  // The sensor is a trigger, so ignoring triggers leaves no moving collider on its layer.
  EXPECT_FALSE(s.World.HasMovingColliders(Engine::LayerSet::Of(4), Engine::QueryTriggers::Ignore));
  // Layer 2 does hold a collider, but it is the wall without a body.
  EXPECT_FALSE(s.World.HasMovingColliders(Engine::LayerSet::Of(2)));
}

}  // namespace
