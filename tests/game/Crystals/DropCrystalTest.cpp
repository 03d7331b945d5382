/*
 * Checks a drop crystal's flight from the throw to rest: its timing, path, random draws, landing
 * state and reuse. Init runs the first in-flight step itself, and with a normal duration each
 * physics step then adds 0.02 / duration to the progress. Once the progress has reached 1, one
 * further step lands the crystal. Several tests seed the scene's generator and a replica alike so
 * that NextThrow predicts the end point, which requires both to start drawing from the same state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "CrystalFixture.h"
#include "engine/Physics/Collider.h"

namespace {

using CrystalTest::CrystalScene;
using CrystalTest::ExpectedThrow;
using Mazes::Crystals::DropCrystal;

// Off the origin, so an end point computed without the thrower's position would fail.
constexpr Engine::Vec3 kThrower{3.0f, 0.0f, -1.0f};

// These three switch together on landing: a solid collider on the flying layer becomes a trigger
// on the collecting layer.
struct FlightState {
  bool Flying;
  int Layer;
  bool Trigger;
};

FlightState StateOf(const DropCrystal& crystal) {
  return {crystal.IsFlying(), crystal.GetGameObject().Layer(),
          crystal.GetComponent<Engine::Collider>()->IsTrigger()};
}

void ExpectFlying(const DropCrystal& crystal) {
  const FlightState state = StateOf(crystal);
  EXPECT_TRUE(state.Flying);
  EXPECT_EQ(state.Layer, CrystalTest::kFlyingLayer);
  EXPECT_FALSE(state.Trigger);
}

void ExpectLanded(const DropCrystal& crystal) {
  const FlightState state = StateOf(crystal);
  EXPECT_FALSE(state.Flying);
  EXPECT_EQ(state.Layer, CrystalTest::kCollectingLayer);
  EXPECT_TRUE(state.Trigger);
}

TEST(DropCrystal, HalfASecondIsTwentyFiveInFlightStepsThenTheLandingStep) {
  CrystalScene s;
  s.Build();
  // Seeded before the take and the throw, so the crystal's draws line up with the replica's.
  s.Scene.GetRandom().InitState(5);
  Engine::Random replica(5);
  const ExpectedThrow expected = CrystalTest::NextThrow(replica, s.Drop);
  const Engine::Vec3 end = kThrower + expected.Offset;
  auto& crystal = s.Pools->Take<DropCrystal>();

  crystal.Init(kThrower, 0.5f, CrystalTest::HeightCurve());

  // The first in-flight step runs inside Init; the size curve has slope 1, so scale reads t.
  int inFlightSteps = 1;
  // One 0.02 s step of a 0.5 s flight gives t = 0.04.
  EXPECT_NEAR(crystal.GetTransform().LocalScale().x, 0.04f, 1e-6f);
  ExpectFlying(crystal);
  for (int step = 1; step <= 24; ++step) {
    SCOPED_TRACE(step);
    s.Step();
    ExpectFlying(crystal);
    // After loop step 24 the progress is 0.04 * 25 = 1, yet the crystal still counts as flying.
    EXPECT_NEAR(crystal.GetTransform().LocalScale().x, 0.04f * float(step + 1), 1e-5f);
    ++inFlightSteps;
  }
  EXPECT_EQ(inFlightSteps, 25);
  // Progress ends a hair past 1: the crystal is over its end point, the height read at that t.
  EXPECT_GE(crystal.GetTransform().LocalScale().x, 1.0f);
  EXPECT_NEAR(crystal.GetTransform().Position().x, end.x, 1e-4f);
  EXPECT_NEAR(crystal.GetTransform().Position().z, end.z, 1e-4f);

  s.Step();
  ExpectLanded(crystal);
  EXPECT_EQ(crystal.GetComponent<Engine::Rigidbody>()->Velocity(), Engine::kVec3Zero);
  const Engine::Vec3 landed = crystal.GetTransform().Position();
  EXPECT_NEAR(landed.x, end.x, 1e-4f);
  EXPECT_NEAR(landed.y, 0.3f, 1e-5f);
  EXPECT_NEAR(landed.z, end.z, 1e-4f);

  // Lying still from now on, spinning about the world's vertical axis.
  const Engine::Vec3 forward = crystal.GetTransform().Forward();
  s.StepSeconds(1.0);
  EXPECT_EQ(crystal.GetTransform().Position(), landed);
  // One second of steps turns it by 75 degrees, so this pins the spin speed as well as the axis.
  EXPECT_NEAR(Engine::Math::Angle(forward, crystal.GetTransform().Forward()), 75.0f, 0.1f);
}

TEST(DropCrystal, DrawsYawApexDirectionAndDistanceInThatOrderFromTheEngineGenerator) {
  for (const int seed : {1, 77, 123456}) {
    SCOPED_TRACE(seed);
    CrystalScene s;
    s.Build();
    // One curve object serves both throws, so a raise written into it would also show up in the
    // second apex.
    const Engine::FloatCurve authored = CrystalTest::HeightCurve();
    s.Scene.GetRandom().InitState(seed);
    Engine::Random replica(seed);

    // Two crystals of one drop: the second goes on with the draws after the first's.
    for (int i = 0; i < 2; ++i) {
      const ExpectedThrow expected = CrystalTest::NextThrow(replica, s.Drop);
      auto& crystal = s.Pools->Take<DropCrystal>();
      // A 0.04 s flight puts the first in-flight step at t = 0.5, the apex key.
      crystal.Init(kThrower, 0.04f, authored);

      const Engine::Vec3 facing =
          Engine::Math::AngleAxis(expected.Yaw, Engine::kVec3Up) * Engine::Vec3{0, 0, 1};
      EXPECT_LT(Engine::Math::Angle(crystal.GetTransform().Forward(), facing), 0.01f);
      EXPECT_NEAR(crystal.GetTransform().Position().y, 3.0f + expected.Raise, 1e-5f);
      // The first step reaches t = 1 and the second lands the crystal.
      s.Step(2);
      ASSERT_FALSE(crystal.IsFlying());
      const Engine::Vec3 landed = crystal.GetTransform().Position();
      EXPECT_NEAR(landed.x, kThrower.x + expected.Offset.x, 1e-4f);
      EXPECT_NEAR(landed.z, kThrower.z + expected.Offset.z, 1e-4f);
    }
    // The dropper's curve is shared by every throw and never raised.
    EXPECT_EQ(authored.Keys()[1].Value, 3.0f);
  }
}

TEST(DropCrystal, EveryCrystalOfABigDropLandsWithinTheThrowRadii) {
  CrystalScene s;
  s.Build(40);
  s.Scene.GetRandom().InitState(2024);
  std::vector<DropCrystal*> dropped;
  for (int i = 0; i < 40; ++i) {
    dropped.push_back(&s.Pools->Take<DropCrystal>());
    dropped.back()->Init(kThrower, 0.5f, CrystalTest::HeightCurve());
  }
  // A 0.5 s throw lands on the 25th step; the 26th is spare.
  s.Step(26);

  for (const DropCrystal* crystal : dropped) {
    ASSERT_FALSE(crystal->IsFlying());
    const float distance =
        CrystalTest::HorizontalDistance(crystal->GetTransform().Position(), kThrower);
    EXPECT_GE(distance, 5.5f - 1e-4f);
    EXPECT_LE(distance, 8.5f + 1e-4f);
  }
}

TEST(DropCrystal, ADisplacementDuringFlightStaysInThePath) {
  CrystalScene s;
  s.Build();
  s.Scene.GetRandom().InitState(9);
  Engine::Random replica(9);
  const Engine::Vec3 end = kThrower + CrystalTest::NextThrow(replica, s.Drop).Offset;
  auto& crystal = s.Pools->Take<DropCrystal>();
  crystal.Init(kThrower, 0.5f, CrystalTest::HeightCurve());
  s.Step(10);

  // What a wall's push does to the solid crystal between two steps.
  const Engine::Vec3 push{-0.75f, 0.0f, 1.5f};
  // Progress is 0.04 * 11 = 0.44 here. The landing is expected at the end point plus the push,
  // which holds if the flight adds increments to the current position and fails if a step
  // recomputes the position from t.
  crystal.GetTransform().SetPosition(crystal.GetTransform().Position() + push);
  s.Step(20);

  ASSERT_FALSE(crystal.IsFlying());
  const Engine::Vec3 landed = crystal.GetTransform().Position();
  EXPECT_NEAR(landed.x, end.x + push.x, 1e-4f);
  EXPECT_NEAR(landed.y, 0.3f, 1e-4f);
  EXPECT_NEAR(landed.z, end.z + push.z, 1e-4f);
}

// Records the physics step number of each trigger entry by a crystal, so a test can tell when
// contact began and whether it repeated.
class Collector final : public Engine::Component {
 public:
  std::vector<uint64_t> EntersAtStep;
  void OnTriggerEnter(Engine::Collider& other) override {
    if (other.GetComponent<Mazes::Crystals::Crystal>() != nullptr)
      EntersAtStep.push_back(GetTime().FixedStepCount());
  }
};

TEST(DropCrystal, ACollectorReachesItOnlyOnceItHasLanded) {
  CrystalScene s;
  s.Build();
  // A participant's trigger volume covering the whole throw.
  Engine::GameObject& participant = s.Scene.CreateObject("Participant");
  participant.SetLayer(CrystalTest::kCollectorLayer);
  participant.GetTransform().SetPosition(kThrower);
  participant.AddComponent<Engine::Rigidbody>().SetKinematic(true);
  auto& volume = participant.AddComponent<Engine::SphereCollider>();
  // Reaches far beyond the longest throw of 8.5 and the highest apex of 3.5, so distance plays no
  // part and the layer rule is what keeps the flying crystal from being reported.
  volume.SetRadius(20.0f);
  volume.SetTrigger(true);
  auto& collector = participant.AddComponent<Collector>();
  s.Step();
  const uint64_t thrownAfter = s.Scene.GetTime().FixedStepCount();

  auto& crystal = s.Pools->Take<DropCrystal>();
  crystal.Init(kThrower, 0.5f, CrystalTest::HeightCurve());
  s.Step(24);
  EXPECT_TRUE(collector.EntersAtStep.empty());
  ExpectFlying(crystal);
  // Step 25 lands the crystal, step 26 reports the enter, and step 27 would expose a second one.
  s.Step(3);

  ExpectLanded(crystal);
  // Landed in the routine after the 25th step's trigger pass, so the 26th step reports it.
  ASSERT_EQ(collector.EntersAtStep.size(), 1u);
  EXPECT_EQ(collector.EntersAtStep[0], thrownAfter + 26);
}

TEST(DropCrystal, AHeightCurveWithoutAnApexIsReportedAndFlownAsItIs) {
  // These curves have too few keys for a middle one to raise: the empty curve reads as 0 and the
  // single key as its own value.
  struct Case {
    std::vector<Engine::FloatCurve::Key> Keys;
    float LandingHeight;
  };
  for (const Case& c : {Case{{}, 0.0f}, Case{{{0.0f, 2.0f}}, 2.0f}}) {
    SCOPED_TRACE(c.Keys.size());
    CrystalScene s;
    s.Build();
    // Must exist before Init, where the message is logged.
    Engine::LogCapture log;
    const Engine::FloatCurve curve(c.Keys);
    auto& crystal = s.Pools->Take<DropCrystal>();

    crystal.Init(kThrower, 0.5f, curve);

    EXPECT_TRUE(log.Contains("needs at least two"));
    s.Step(25);
    ExpectLanded(crystal);
    EXPECT_NEAR(crystal.GetTransform().Position().y, c.LandingHeight, 1e-5f);
    EXPECT_EQ(curve.Length(), c.Keys.size());
  }
}

TEST(DropCrystal, ANonPositiveOrBrokenDurationLandsOnTheNextStep) {
  // Dividing the step by these gives infinity, a negative number, NaN and 0 in turn. Used
  // directly, the last would leave the progress stuck at 0 and the crystal in the air.
  for (const float duration : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(duration);
    CrystalScene s;
    s.Build();
    auto& crystal = s.Pools->Take<DropCrystal>();

    crystal.Init(kThrower, duration, CrystalTest::HeightCurve());
    const Engine::Vec3 inFlight = crystal.GetTransform().Position();
    EXPECT_TRUE(std::isfinite(inFlight.x) && std::isfinite(inFlight.y) &&
                std::isfinite(inFlight.z));
    EXPECT_TRUE(crystal.IsFlying());
    s.Step();

    ExpectLanded(crystal);
    const float distance =
        CrystalTest::HorizontalDistance(crystal.GetTransform().Position(), kThrower);
    EXPECT_GE(distance, 5.5f - 1e-4f);
    EXPECT_LE(distance, 8.5f + 1e-4f);
  }
}

TEST(DropCrystal, AReusedCrystalStartsItsFlightAfresh) {
  CrystalScene s;
  // A pool of one makes the next take hand back the same crystal.
  s.Build(1);
  auto& crystal = s.Pools->Take<DropCrystal>();
  crystal.Init(kThrower, 0.5f, CrystalTest::HeightCurve());
  s.Step(30);
  auto& trail = *crystal.GetComponent<Engine::Trail>();
  // The trail needs points now, or finding it empty after the reuse would prove nothing.
  ASSERT_GT(trail.PointCount(), 0u);
  crystal.Take();

  auto& again = s.Pools->Take<DropCrystal>();
  ASSERT_EQ(&again, &crystal);
  // Thrown from nearly 24 units away from the first thrower, so a position left over from the
  // first flight would fail the distance check below.
  again.Init({-20.0f, 0.0f, 5.0f}, 0.5f, CrystalTest::HeightCurve());

  ExpectFlying(again);
  EXPECT_EQ(trail.PointCount(), 0u);
  EXPECT_NEAR(again.GetTransform().LocalScale().x, 0.04f, 1e-6f);
  EXPECT_TRUE(again.GetComponent<Engine::ParticleSystem>()->IsPlaying());
  const float distance =
      CrystalTest::HorizontalDistance(again.GetTransform().Position(), {-20.0f, 0.0f, 5.0f});
  // The first step covers 0.04 of the horizontal path, at most 0.34 for the longest throw of 8.5.
  EXPECT_LT(distance, 8.5f * 0.04f + 1e-4f);
}

}  // namespace
