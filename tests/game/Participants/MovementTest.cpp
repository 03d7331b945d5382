/*
 * Drives a bare mover over the flat floor and checks when it reports arrival, and how switching it
 * off, on or to a new destination affects that report. The fixture counts the Reached and Moving
 * events, and FramesToReach steps the scene until the first count rises. The offset test needs no
 * scene and checks the random ring by itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/Participants/AiMovement.h"
#include "tests/game/Participants/ParticipantFixture.h"

namespace {

using Participants::AiMovement;

// The computer-driven mover as the bots and monsters have it, with nothing added.
class TestMover final : public AiMovement {};

class Movement : public ParticipantTest::FlatFloor {
 protected:
  // The agent is added before the mover that drives it, and one frame runs before the mover is
  // handed out. At speed 5 and acceleration 50 it is at full speed after about 0.1 s, so 6 m take
  // well under the 6 s that the tests allow.
  TestMover& SpawnMover(Engine::Vec3 at, float stoppingDistance = 0.0f) {
    Engine::GameObject& go = _scene.CreateObject("Mover");
    go.GetTransform().SetPosition(at);
    auto& agent = go.AddComponent<Engine::NavMeshAgent>();
    agent.SetSpeed(5.0f);
    agent.SetAcceleration(50.0f);
    agent.SetStoppingDistance(stoppingDistance);
    auto& mover = go.AddComponent<TestMover>();
    mover.Reached.Subscribe(this, &Movement::OnReached);
    mover.Moving.Subscribe(this, &Movement::OnMoving);
    Step();
    return mover;
  }
  void OnReached() { ++_reached; }
  void OnMoving() { ++_moving; }
  // Frames until Reached, or -1 within `seconds`.
  int FramesToReach(double seconds) {
    // Compares with the count at the start, so arrivals from before the call are not taken for new
    // ones.
    const int start = _reached;
    for (int i = 1; i <= int(seconds / _frameSeconds); ++i) {
      Step();
      if (_reached > start) return i;
    }
    return -1;
  }

  int _reached = 0;
  int _moving = 0;
};

TEST_F(Movement, ArrivalCheckTable) {
  struct Case {
    const char* Name;
    Engine::Vec3 Destination;
    float StoppingDistance;
    bool DisableAgentAtOnce;
    bool ExpectReached;
    Engine::Vec3 ExpectNear;
  };
  const Case cases[] = {
      {"standing still at the destination passes the speed wait at once",
       {0, 0, 0},
       0.0f,
       false,
       true,
       {0, 0, 0}},
      {"a destination 6 m away is reached there", {6, 0, 0}, 0.0f, false, true, {6, 0, 0}},
      {"a stopping distance of 2 reports arrival 2 m short",
       {0, 0, 8},
       2.0f,
       false,
       true,
       {0, 0, 6}},
      {"an agent switched off by other means ends the check without Reached",
       {6, 0, 0},
       0.0f,
       true,
       false,
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TestMover& mover = SpawnMover({0, 0, 0}, c.StoppingDistance);
    // The counter belongs to the fixture and is shared by all cases, so it starts again at zero
    // for each.
    _reached = 0;
    mover.MoveTo(c.Destination);
    // Switches the agent off directly and not through the mover's own Disable, so the arrival
    // check has to notice it by itself and end quietly.
    if (c.DisableAgentAtOnce) mover.Agent()->SetEnabled(false);
    const int frames = FramesToReach(6.0);
    EXPECT_EQ(frames >= 0, c.ExpectReached);
    const Engine::Vec3 at = mover.GetTransform().Position();
    EXPECT_NEAR(at.x, c.ExpectNear.x, 0.6f);
    EXPECT_NEAR(at.z, c.ExpectNear.z, 0.6f);
    // Never a second Reached for the same destination.
    StepSeconds(1.0);
    EXPECT_EQ(_reached, c.ExpectReached ? 1 : 0);
    // The next case spawns its mover at the same point, so this one is removed first.
    _scene.Destroy(mover.GetGameObject());
    Step();
  }
}

// The mover heads for x = 8 for five frames and is then sent elsewhere. Moving counts both orders,
// but Reached may come only for the second, even after two more seconds.
TEST_F(Movement, ANewDestinationReplacesTheCheck) {
  TestMover& mover = SpawnMover({0, 0, 0});
  mover.MoveTo({8, 0, 0});
  Step(5);
  mover.MoveTo({0, 0, 5});
  EXPECT_GE(FramesToReach(6.0), 0);
  StepSeconds(2.0);
  EXPECT_EQ(_reached, 1);
  EXPECT_EQ(_moving, 2);
  EXPECT_NEAR(mover.GetTransform().Position().z, 5.0f, 0.3f);
}

TEST_F(Movement, DisableStopsTheCheckAndEnableMakesTheMoverActiveAgain) {
  TestMover& mover = SpawnMover({0, 0, 0});
  EXPECT_TRUE(mover.IsActive());
  std::string order;
  // The handlers hold references to local variables, while the mover lives on in the fixture's
  // scene. The handles are kept so that both can be unsubscribed before the locals are gone.
  const auto disabled = mover.Disabled.SubscribeFn([&] {
    order += std::string("Disabled(agent ") + (mover.Agent()->Enabled() ? "on" : "off") +
             (mover.Agent()->IsStopped() ? ", stopped)" : ")");
  });
  const auto enabled = mover.Enabled.SubscribeFn([&] {
    order += std::string(" Enabled(agent ") + (mover.Agent()->Enabled() ? "on" : "off") +
             (mover.Agent()->IsStopped() ? ", stopped" : "") +
             (mover.IsActive() ? ", active)" : ")");
  });
  mover.MoveTo({6, 0, 0});
  Step(3);
  mover.Disable();
  EXPECT_FALSE(mover.IsActive());
  EXPECT_FALSE(mover.Agent()->Enabled());
  EXPECT_TRUE(mover.Agent()->IsStopped());
  StepSeconds(3.0);
  EXPECT_EQ(_reached, 0);
  // Three frames at 5 m/s cover at most 0.3 m, so a mover past 2 m would have kept going after
  // Disable.
  EXPECT_LT(mover.GetTransform().Position().x, 2.0f);

  mover.Enable();
  // Disabled is raised while the agent is still on and running, and the agent is switched off and
  // stopped only afterwards. Enabled comes once everything is back on. The old path is dropped, so
  // the mover waits for a new MoveTo.
  EXPECT_EQ(order, "Disabled(agent on) Enabled(agent on, active)");
  EXPECT_FALSE(mover.Agent()->HasPath());
  mover.MoveTo({0, 0, 4});
  EXPECT_GE(FramesToReach(4.0), 0);
  mover.Disabled.UnsubscribeFn(disabled);
  mover.Enabled.UnsubscribeFn(enabled);
}

// For radius 4, each of x and z has a size from 2 up to but not including 4, with either sign. The
// fixed seed makes the 400 draws repeatable, and the table of signs must show all four quadrants.
TEST(AiMovementOffset, LiesInTheSquareRingWithBothSigns) {
  Engine::SystemRandom random(7);
  struct Case {
    float Radius;
  };
  for (Case c : {Case{4.0f}, Case{1.0f}, Case{10.0f}}) {
    bool signs[2][2] = {};
    for (int i = 0; i < 400; ++i) {
      const Engine::Vec3 o = AiMovement::GetOffset(random, c.Radius);
      EXPECT_EQ(o.y, 0.0f);
      EXPECT_GE(std::fabs(o.x), c.Radius * 0.5f);
      EXPECT_LT(std::fabs(o.x), c.Radius);
      EXPECT_GE(std::fabs(o.z), c.Radius * 0.5f);
      EXPECT_LT(std::fabs(o.z), c.Radius);
      signs[o.x < 0][o.z < 0] = true;
    }
    EXPECT_TRUE(signs[0][0] && signs[0][1] && signs[1][0] && signs[1][1]) << c.Radius;
  }
  // Radius 0 is checked apart, because the strict upper bound in the loop cannot hold for it.
  EXPECT_EQ(AiMovement::GetOffset(random, 0.0f), Engine::Vec3(0.0f));
}

TEST_F(Movement, ARandomDestinationIsAimedAtFromThePresentPosition) {
  TestMover& mover = SpawnMover({3, 0, -2});
  mover.MoveToRandomPositionInRadius(4.0f);
  EXPECT_EQ(_moving, 1);
  // Subtracting the start leaves the bare offset, which must be at least half the radius, 2 m, on
  // each axis. The 0.05 is slack for the agent's stored destination.
  const Engine::Vec3 d = mover.Agent()->Destination() - Engine::Vec3{3, 0, -2};
  EXPECT_GE(std::fabs(d.x), 2.0f - 0.05f);
  EXPECT_GE(std::fabs(d.z), 2.0f - 0.05f);
  EXPECT_GE(FramesToReach(4.0), 0);
}

}  // namespace
