/*
 * Drives live agents over the walled course from NavScene and reads the results back from their
 * transforms. SetUp builds the mesh before a test adds an agent, because an agent takes its place
 * in the crowd when it is added or enabled. SetDestination only files a request; the next frame
 * plans the path and starts the walk, so checks made before and after that frame expect different
 * answers. Time passes only through scene frames or a direct UpdateCrowd call, which keeps
 * distances and durations repeatable.
 */
#include <cmath>
#include <glm/geometric.hpp>

#include "tests/engine/Navigation/NavTestScene.h"

namespace Engine::NavTest {
namespace {

class AgentTest : public NavScene {
 protected:
  void SetUp() override {
    NavScene::SetUp();
    // A fatal failure here makes gtest skip the test body, so no test runs its agents on a missing
    // mesh.
    ASSERT_TRUE(Build());
  }
  // Distance on the ground plane only. Height is left out because the mesh surface may lie a few
  // centimetres off y = 0: (0, 0.7, -5) to (3, 0, -1) gives 5.
  static float Flat(Vec3 a, Vec3 b) { return glm::distance(Vec2(a.x, a.z), Vec2(b.x, b.z)); }
};

TEST_F(AgentTest, JoinsTheCrowdOnTheMeshWhenEnabled) {
  NavMeshAgent& agent = AddAgent("A", Vec3(2.0f, 0.7f, -5.0f));
  EXPECT_TRUE(agent.IsOnNavMesh());
  EXPECT_EQ(Nav().ActiveAgentCount(), 1);
  EXPECT_NEAR(agent.GetTransform().Position().y, 0.0f, 0.06f);  // snapped onto the floor
  EXPECT_FALSE(agent.HasPath());
  EXPECT_FALSE(agent.PathPending());
  EXPECT_EQ(agent.RemainingDistance(), 0.0f);

  // Has to exist before the agent is added, or a message logged while it tries to join would be
  // missed.
  LogCapture log;
  // The floor ends at 10 on both axes, so this spot is 40 m past it in x and in z. The object
  // still gets its component, but requests on it are refused.
  NavMeshAgent& lost = AddAgent("Lost", Vec3(50.0f, 0.0f, 50.0f));
  EXPECT_FALSE(lost.IsOnNavMesh());
  EXPECT_FALSE(lost.SetDestination(Vec3(0.0f, 0.0f, -5.0f)));
  EXPECT_FALSE(lost.Move(Vec3(1.0f, 0.0f, 0.0f)));
  EXPECT_TRUE(log.Contains("not near the navigation mesh"));
}

TEST_F(AgentTest, WalksAroundTheWallAndArrives) {
  NavMeshAgent& agent = AddAgent("A", Vec3(0.0f, 0.0f, -5.0f));
  const Vec3 target(0.0f, 0.0f, 5.0f);
  ASSERT_TRUE(agent.SetDestination(target));
  EXPECT_TRUE(agent.PathPending());
  EXPECT_TRUE(std::isinf(agent.RemainingDistance()));  // an arrival check must not fire yet
  EXPECT_FALSE(agent.HasPath());

  _scene.Frame(0.02f);
  EXPECT_FALSE(agent.PathPending());
  EXPECT_TRUE(agent.HasPath());
  // The straight line is 10 m. Round the wall's end at x = 6 plus a 0.5 m radius it is 2 *
  // sqrt(6.5^2 + 5^2), about 16.4 m, so 15 separates the two.
  EXPECT_GT(agent.RemainingDistance(), 15.0f);  // around the wall, not through it
  EXPECT_NEAR(Flat(agent.Destination(), target), 0.0f, 0.1f);

  // Lower than any x on the floor, so the first frame's sample replaces it.
  float maxX = -100.0f;
  bool stayedOnFloor = true;
  // RunUntil calls the predicate once after each frame, so it doubles as a sampler: the largest x
  // and the floor check cover the whole walk, not just its end.
  const bool arrived = RunUntil(
      [&] {
        const Vec3 p = agent.GetTransform().Position();
        maxX = std::max(maxX, p.x);
        stayedOnFloor = stayedOnFloor && OnMesh(p);
        return agent.RemainingDistance() == 0.0f;
      },
      20.0f);
  ASSERT_TRUE(arrived);
  EXPECT_TRUE(stayedOnFloor);
  EXPECT_GT(maxX, 6.0f);
  // RemainingDistance reads exactly 0 once the agent counts as arrived, although it may still
  // stand up to kArrivalTolerance away.
  EXPECT_LE(Flat(agent.GetTransform().Position(), target), NavMeshAgent::kArrivalTolerance + 0.01f);
  // Arrival does not drop the path, so HasPath cannot tell walking from having arrived.
  EXPECT_TRUE(agent.HasPath());
}

TEST_F(AgentTest, StopsWithinTheStoppingDistanceAndStands) {
  for (const float stopping : {0.0f, 1.0f, 3.0f}) {
    NavMeshAgent& agent = AddAgent("A", Vec3(-8.0f, 0.0f, -5.0f));
    agent.SetStoppingDistance(stopping);
    const Vec3 target(4.0f, 0.0f, -5.0f);
    ASSERT_TRUE(agent.SetDestination(target));
    ASSERT_TRUE(RunUntil([&] { return agent.RemainingDistance() <= stopping; }, 10.0f)) << stopping;
    RunUntil([] { return false; }, 1.0f);  // brake and settle
    const float left = Flat(agent.GetTransform().Position(), target);
    EXPECT_LE(left, stopping + 0.05f) << stopping;
    // With stopping = 1 the agent must end between 0.5 and 1.05 m from the target. With 0 the
    // lower bound is -0.5 and cannot fail, so only the upper one counts.
    EXPECT_GT(left, stopping - 0.5f) << stopping;  // braking overshoots a little at most
    EXPECT_LT(glm::length(agent.Velocity()), 0.05f) << stopping;
    // The next round starts an agent on the same spot. This one has to be gone by then, or the two
    // would push each other.
    _scene.Destroy(agent.GetGameObject());
    _scene.Frame(0.02f);
  }
}

TEST_F(AgentTest, ResetPathAndStopFlagHaltTheAgent) {
  NavMeshAgent& agent = AddAgent("A", Vec3(-8.0f, 0.0f, -5.0f));
  ASSERT_TRUE(agent.SetDestination(Vec3(8.0f, 0.0f, -5.0f)));
  // A predicate that stays false turns RunUntil into a plain wait: 1 s is about 50 frames of 0.02
  // s.
  RunUntil([] { return false; }, 1.0f);

  agent.SetIsStopped(true);
  RunUntil([] { return false; }, 1.0f);  // brakes at 8 m/s^2
  // Taken after the braking second, so that the braking distance does not count as drift.
  const Vec3 held = agent.GetTransform().Position();
  RunUntil([] { return false; }, 1.0f);
  EXPECT_LT(Flat(agent.GetTransform().Position(), held), 0.01f);
  EXPECT_TRUE(agent.HasPath());  // stopped, not forgotten

  agent.SetIsStopped(false);
  RunUntil([] { return false; }, 0.5f);
  EXPECT_GT(Flat(agent.GetTransform().Position(), held), 0.5f);

  agent.ResetPath();
  // Checked before another frame runs: the path is gone at once. Without a path the remaining
  // distance is 0, unlike the infinity of a pending one.
  EXPECT_FALSE(agent.HasPath());
  EXPECT_EQ(agent.RemainingDistance(), 0.0f);
  RunUntil([] { return false; }, 1.0f);
  EXPECT_LT(glm::length(agent.Velocity()), 0.01f);
}

TEST_F(AgentTest, WarpPlacesAtOnceAndDropsThePath) {
  NavMeshAgent& agent = AddAgent("A", Vec3(0.0f, 0.0f, -5.0f));
  ASSERT_TRUE(agent.SetDestination(Vec3(-8.0f, 0.0f, -8.0f)));
  // Speed and priority are set before the warp so the checks after it can show that settings
  // survive while the path does not.
  agent.SetSpeed(5.0f);
  agent.SetAvoidancePriority(10);
  _scene.Frame(0.02f);

  ASSERT_TRUE(agent.Warp(Vec3(0.0f, 0.5f, 5.0f)));
  EXPECT_LT(Flat(agent.GetTransform().Position(), Vec3(0.0f, 0.0f, 5.0f)), 0.01f);
  EXPECT_FALSE(agent.HasPath());
  EXPECT_EQ(agent.Speed(), 5.0f);
  EXPECT_EQ(agent.AvoidancePriority(), 10);
  // It walks from there: to reach z = 8 it need not cross the wall.
  ASSERT_TRUE(agent.SetDestination(Vec3(0.0f, 0.0f, 8.0f)));
  // From z = 5 it is 3 m to the target. Had the agent still been at z = -5, the way through the
  // gap would be about 18.5 m, which takes 3.7 s at 5 m/s and misses the 2 s limit.
  EXPECT_TRUE(RunUntil([&] { return agent.RemainingDistance() == 0.0f; }, 2.0f));

  const Vec3 before = agent.GetTransform().Position();
  EXPECT_FALSE(agent.Warp(Vec3(60.0f, 0.0f, 0.0f)));
  EXPECT_FALSE(agent.Warp(Vec3(NAN, 0.0f, 0.0f)));
  // Compared exactly: a refused warp must not touch the position, not even by snapping it again.
  EXPECT_EQ(agent.GetTransform().Position(), before);
}

TEST_F(AgentTest, WarpWhileDisabledPlacesTheObjectToJoinThere) {
  NavMeshAgent& agent = AddAgent("A", Vec3(0.0f, 0.0f, -5.0f));
  agent.SetEnabled(false);
  EXPECT_EQ(Nav().ActiveAgentCount(), 0);
  // The agent is out of the crowd here, so the warp has to show in the object's transform. The
  // spot lies across the wall from where it was disabled, which tells joining there from joining
  // at the old place.
  ASSERT_TRUE(agent.Warp(Vec3(3.0f, 0.0f, 6.0f)));
  EXPECT_LT(Flat(agent.GetTransform().Position(), Vec3(3.0f, 0.0f, 6.0f)), 0.01f);
  agent.SetEnabled(true);
  EXPECT_TRUE(agent.IsOnNavMesh());
  EXPECT_LT(Flat(agent.GetTransform().Position(), Vec3(3.0f, 0.0f, 6.0f)), 0.01f);
}

TEST_F(AgentTest, DisabledAgentStandsStillOutOfTheCrowd) {
  NavMeshAgent& agent = AddAgent("A", Vec3(-8.0f, 0.0f, -5.0f));
  NavMeshAgent& other = AddAgent("B", Vec3(-7.5f, 0.0f, -5.0f));
  ASSERT_TRUE(agent.SetDestination(Vec3(8.0f, 0.0f, -5.0f)));
  RunUntil([] { return false; }, 0.5f);
  agent.SetEnabled(false);
  EXPECT_EQ(Nav().ActiveAgentCount(), 1);
  EXPECT_EQ(agent.Velocity(), Vec3(0.0f));
  EXPECT_FALSE(agent.SetDestination(Vec3(0.0f, 0.0f, -8.0f)));
  const Vec3 held = agent.GetTransform().Position();
  other.SetDestination(held);  // the crowd would push it if it were still there
  RunUntil([] { return false; }, 2.0f);
  // Exact equality, since nothing may write the transform of a disabled agent, even with the other
  // one walking to its spot.
  EXPECT_EQ(agent.GetTransform().Position(), held);

  agent.GetGameObject().SetActive(true);
  agent.SetEnabled(true);
  EXPECT_EQ(Nav().ActiveAgentCount(), 2);
  EXPECT_FALSE(agent.HasPath());  // re-enabled agents start without a path
}

TEST_F(AgentTest, MoveSlidesAlongWallsAndStopsAtEdges) {
  struct Case {
    Vec3 Start;
    Vec3 Step;  // per frame, 100 frames
    Vec3 Expected;
  };
  // Walkable floor ends one 0.5 m radius from an obstacle or border: at z = -1 before the wall,
  // whose face is at -0.5, and at 9.5 before the border at 10. The first case asks for 100 * 0.1 =
  // 10 m and gets 4. The second keeps its sideways part, 100 * 0.05 = 5 m, while z is held at -1.
  const Case cases[] = {
      {{0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.1f}, {0.0f, 0.0f, -1.0f}},    // into the wall: stops
      {{0.0f, 0.0f, -5.0f}, {0.05f, 0.0f, 0.1f}, {5.0f, 0.0f, -1.0f}},   // slanted: slides along
      {{0.0f, 0.0f, -5.0f}, {-0.2f, 0.0f, 0.0f}, {-9.5f, 0.0f, -5.0f}},  // to the floor's border
      {{8.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.15f}, {8.0f, 0.0f, 9.5f}},    // through the gap
  };
  for (const Case& c : cases) {
    NavMeshAgent& agent = AddAgent("A", c.Start);
    for (int i = 0; i < 100; ++i) {
      // Move reports success even when an edge cuts the step short; only an agent off the mesh
      // gets false.
      ASSERT_TRUE(agent.Move(c.Step));
      ASSERT_TRUE(OnMesh(agent.GetTransform().Position()));
    }
    const Vec3 p = agent.GetTransform().Position();
    EXPECT_NEAR(p.x, c.Expected.x, 0.3f) << c.Step.x << " " << c.Step.z;
    EXPECT_NEAR(p.z, c.Expected.z, 0.3f) << c.Step.x << " " << c.Step.z;
    EXPECT_NEAR(p.y, 0.0f, 0.15f);
    _scene.Frame(0.02f);  // the crowd leaves a moved agent where Move put it
    EXPECT_LT(Flat(agent.GetTransform().Position(), p), 0.02f);
    _scene.Destroy(agent.GetGameObject());
    _scene.Frame(0.02f);
  }
}

TEST_F(AgentTest, OutsideMoveOfTheObjectIsFollowedKeepingTheDestination) {
  NavMeshAgent& agent = AddAgent("A", Vec3(-8.0f, 0.0f, -5.0f));
  const Vec3 target(-8.0f, 0.0f, 8.0f);
  ASSERT_TRUE(agent.SetDestination(target));
  // Plans the long way round first, so the move below leaves an outdated route to be replaced.
  _scene.Frame(0.02f);
  agent.GetTransform().SetPosition(Vec3(-8.0f, 0.0f, 4.0f));  // past the wall, e.g. by a tween
  _scene.Frame(0.02f);
  EXPECT_LT(Flat(agent.GetTransform().Position(), Vec3(-8.0f, 0.0f, 4.0f)), 0.2f);
  // From here the way is short; through the gap it would be over 30 m.
  EXPECT_TRUE(RunUntil([&] { return agent.RemainingDistance() == 0.0f; }, 3.0f));
  EXPECT_LT(Flat(agent.GetTransform().Position(), target), 0.1f);
}

TEST_F(AgentTest, LongFrameIsClampedAndNeverScatters) {
  NavMeshAgent& agent = AddAgent("A", Vec3(-8.0f, 0.0f, -5.0f));
  ASSERT_TRUE(agent.SetDestination(Vec3(8.0f, 0.0f, -5.0f)));
  _scene.Frame(0.02f);
  const Vec3 before = agent.GetTransform().Position();
  // The longest time one UpdateCrowd call may simulate, however long the frame was.
  const float limit = NavigationSystem::kMaxCrowdStep * NavigationSystem::kMaxCrowdSteps;
  for (const float dt : {10.0f, INFINITY, NAN, -1.0f}) {
    const Vec3 from = agent.GetTransform().Position();
    Nav().UpdateCrowd(dt);
    const float moved = Flat(agent.GetTransform().Position(), from);
    // This also catches a position that became NaN, because a comparison with NaN is false.
    EXPECT_LE(moved, agent.Speed() * limit + 0.01f) << dt;
    EXPECT_TRUE(OnMesh(agent.GetTransform().Position())) << dt;
  }
  // Measured over the four calls together, so clamping the time to nothing in each of them would
  // fail.
  EXPECT_GT(Flat(agent.GetTransform().Position(), before), 0.1f);
}

TEST_F(AgentTest, TurnsTowardsItsMotionAtTheAngularSpeed) {
  NavMeshAgent& agent = AddAgent("A", Vec3(-8.0f, 0.0f, -5.0f));
  agent.SetAngularSpeed(90.0f);
  ASSERT_TRUE(agent.SetDestination(Vec3(8.0f, 0.0f, -5.0f)));  // along +x: yaw 90 from 0
  float lastYaw = 0.0f;
  // 100 frames are 2 s. At 90 degrees per second a frame may turn 1.8 degrees, so the quarter turn
  // takes about 50 frames and leaves the rest to settle.
  for (int i = 0; i < 100; ++i) {
    _scene.Frame(0.02f);
    const Vec3 f = agent.GetTransform().Forward();
    // Yaw is measured from +z towards +x: a forward of (1, 0, 0) gives 90.
    const float yaw = glm::degrees(std::atan2(f.x, f.z));
    EXPECT_LE(yaw - lastYaw, 90.0f * 0.02f + 0.01f);
    lastYaw = yaw;
  }
  EXPECT_NEAR(lastYaw, 90.0f, 1.0f);

  agent.SetUpdateRotation(false);
  ASSERT_TRUE(agent.SetDestination(Vec3(-8.0f, 0.0f, -5.0f)));
  // Walking back along -x for 2 s would be time enough to turn the full 180 degrees, yet the
  // facing must stay at 90.
  RunUntil([] { return false; }, 2.0f);
  const Vec3 f = agent.GetTransform().Forward();
  EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), 90.0f, 1.0f);
}

TEST_F(AgentTest, RebuildKeepsLiveAgentsAndTheirDestinations) {
  NavMeshAgent& agent = AddAgent("A", Vec3(0.0f, 0.0f, -5.0f));
  NavMeshAgent& idle = AddAgent("B", Vec3(-5.0f, 0.0f, -8.0f));
  const Vec3 target(0.0f, 0.0f, 5.0f);
  ASSERT_TRUE(agent.SetDestination(target));
  RunUntil([] { return false; }, 0.5f);

  // The mesh does not follow its sources by itself; the wall goes only with the Build below.
  _wall->SetEnabled(false);
  ASSERT_TRUE(Build());
  EXPECT_EQ(Nav().ActiveAgentCount(), 2);
  EXPECT_TRUE(idle.IsOnNavMesh());
  EXPECT_FALSE(idle.HasPath());
  // The kept destination is planned again on the new mesh during this frame.
  _scene.Frame(0.02f);
  ASSERT_TRUE(agent.HasPath());
  // With the wall gone the way is nearly straight.
  EXPECT_LT(agent.RemainingDistance(), 11.0f);
  EXPECT_TRUE(RunUntil([&] { return agent.RemainingDistance() == 0.0f; }, 5.0f));

  Nav().Clear();
  EXPECT_EQ(Nav().ActiveAgentCount(), 0);
  EXPECT_FALSE(agent.IsOnNavMesh());
  // Building again brings both agents back without a call on either of them.
  ASSERT_TRUE(Build());
  EXPECT_EQ(Nav().ActiveAgentCount(), 2);
}

TEST_F(AgentTest, AreaMaskKeepsAgentsOffExcludedFloor) {
  // A strip of area 2 across the whole floor south of the wall, blocking the gap.
  NavMeshSource& strip = AddBox(_scene, "Strip", Vec3(8.0f, -0.05f, -1.0f), Vec3(4.0f, 0.3f, 2.0f),
                                NavMeshSourceRole::Walkable);
  // The strip covers x from 6 to 10 and z from -2 to 0, the full width of the gap, and its top at
  // y = 0.1 lies above the floor, so the way through is area 2.
  strip.SetArea(2);
  ASSERT_TRUE(Build());
  NavMeshAgent& agent = AddAgent("A", Vec3(0.0f, 0.0f, -5.0f));
  // Clears bit 2 and leaves the other areas allowed.
  agent.SetAreaMask(~(1 << 2));
  ASSERT_TRUE(agent.SetDestination(Vec3(0.0f, 0.0f, 5.0f)));
  // The way is cut: the agent walks as near as it can get and counts as arrived there.
  ASSERT_TRUE(RunUntil([&] { return agent.RemainingDistance() == 0.0f; }, 15.0f));
  EXPECT_LT(agent.GetTransform().Position().z, -1.0f);

  agent.SetAreaMask(NavMeshAgent::kAllAreas);  // replans the same destination
  EXPECT_TRUE(RunUntil([&] { return agent.GetTransform().Position().z > 4.5f; }, 15.0f));
}

TEST_F(AgentTest, LessImportantAgentGivesWay) {
  // Head on along z = -5; the one with the higher number swerves more.
  NavMeshAgent& vip = AddAgent("Vip", Vec3(-8.0f, 0.0f, -5.0f));
  // The 5 cm offset keeps the meeting from being exactly symmetric. It also means minorDev starts
  // near 0.05, not 0.
  NavMeshAgent& minor = AddAgent("Minor", Vec3(8.0f, 0.0f, -5.05f));
  vip.SetAvoidancePriority(0);
  minor.SetAvoidancePriority(99);
  ASSERT_TRUE(vip.SetDestination(Vec3(8.0f, 0.0f, -5.0f)));
  ASSERT_TRUE(minor.SetDestination(Vec3(-8.0f, 0.0f, -5.0f)));
  float vipDev = 0.0f, minorDev = 0.0f, closest = 100.0f;
  RunUntil(
      [&] {
        const Vec3 a = vip.GetTransform().Position(), b = minor.GetTransform().Position();
        vipDev = std::max(vipDev, std::abs(a.z + 5.0f));
        minorDev = std::max(minorDev, std::abs(b.z + 5.0f));
        closest = std::min(closest, Flat(a, b));
        // Keeps the run going for the full 6 s, so the figures cover the approach, the passing and
        // what follows.
        return false;
      },
      6.0f);
  EXPECT_GT(minorDev, vipDev);
  EXPECT_GT(closest, 0.7f);  // they passed, not through each other
}

}  // namespace
}  // namespace Engine::NavTest
