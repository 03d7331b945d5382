/*
 * Places small scenes of spheres, boxes and moving bodies, steps the physics world, and compares
 * the enter and exit lines written by recorders with the expected ones. A test moves or switches
 * something first and then calls Step, since the reports come out of the step. TakeLog hands over
 * the lines gathered so far and empties the log, so a check sees only what happened since the last
 * one. Objects show up in the log once passed to Record; those made by Mover do so without it.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "PhysicsFixture.h"
#include "engine/Core/Log.h"

namespace {

using Engine::Vec3;
using PhysicsTest::PhysicsScene;
using Lines = std::vector<std::string>;

TEST(Triggers, EnterAndLeaveReachBothObjects) {
  PhysicsScene s;
  auto& crystal = s.Sphere("crystal", {0, 0, 5}, 0.5f, true);
  s.Record(crystal.GetGameObject());
  auto& hero = s.Mover("hero", {0, 0, 0}, 0.5f, false);  // solid body against a trigger
  s.Step();
  EXPECT_EQ(s.TakeLog(), Lines{});
  // The radii add up to 1.0: at z 4.2 the centres are 0.8 apart and overlap, at 3.9 they are 1.1
  // apart and do not.
  hero.GetTransform().SetPosition({0, 0, 4.2f});
  s.Step();
  EXPECT_EQ(s.TakeLog(), (Lines{"crystal enter hero", "hero enter crystal"}));
  s.Step(3);
  EXPECT_EQ(s.TakeLog(), Lines{});  // staying inside reports nothing
  hero.GetTransform().SetPosition({0, 0, 3.9f});
  s.Step();
  EXPECT_EQ(s.TakeLog(), (Lines{"crystal exit hero", "hero exit crystal"}));
}

struct PairCase {
  const char* Name;
  bool MoverTrigger;
  bool OtherTrigger;
  bool OtherMoving;
  bool LayersInteract;
  bool ExpectEnter;
};

class TriggerPairs : public ::testing::TestWithParam<PairCase> {};

// a and b overlap in every case (centres 0.5 apart, radii 1.0 each), so the flags alone decide.
// Only a is recorded, which is enough to tell whether the pair was reported.
TEST_P(TriggerPairs, ReportOnlyTriggerPairsOnInteractingLayersWithAMovingSide) {
  const PairCase& c = GetParam();
  PhysicsScene s;
  s.World.SetLayerCollision(2, 3, c.LayersInteract);
  auto& a = s.Sphere("a", {0, 0, 0}, 1.0f, c.MoverTrigger, 2);
  a.GetGameObject().AddComponent<Engine::Rigidbody>().SetKinematic(true);
  s.Record(a.GetGameObject());
  auto& b = s.Sphere("b", {0.5f, 0, 0}, 1.0f, c.OtherTrigger, 3);
  if (c.OtherMoving) b.GetGameObject().AddComponent<Engine::Rigidbody>().SetKinematic(true);
  s.Step();
  EXPECT_EQ(!s.TakeLog().empty(), c.ExpectEnter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerPairs,
    ::testing::Values(PairCase{"trigger_vs_solid", true, false, false, true, true},
                      PairCase{"solid_vs_trigger", false, true, false, true, true},
                      PairCase{"trigger_vs_trigger", true, true, false, true, true},
                      PairCase{"moving_vs_moving", true, false, true, true, true},
                      PairCase{"solid_vs_solid", false, false, false, true, false},
                      PairCase{"layers_apart", true, true, false, false, false}),
    [](const ::testing::TestParamInfo<PairCase>& p) { return std::string(p.param.Name); });

// The two overlap and the zone is a trigger, so it is the lack of a Rigidbody on both sides that
// keeps the log empty.
TEST(Triggers, StaticCollidersNeverMeetEachOther) {
  PhysicsScene s;
  auto& zone = s.Sphere("zone", {0, 0, 0}, 1.0f, true);
  s.Record(zone.GetGameObject());
  s.Box("wall", {0.5f, 0, 0}, {1, 1, 1});
  s.Step(2);
  EXPECT_EQ(s.TakeLog(), Lines{});
}

TEST(Triggers, CollidersOfOneObjectOrOneBodyIgnoreEachOther) {
  PhysicsScene s;
  auto& hero = s.Mover("hero", {0, 0, 0}, 1.0f);
  hero.GetGameObject().AddComponent<Engine::CapsuleCollider>();
  auto& child = s.Scene.CreateObject("hand", &hero.GetTransform());
  child.AddComponent<Engine::SphereCollider>().SetTrigger(true);
  s.Step(2);
  EXPECT_EQ(s.TakeLog(), Lines{});
  // All three colliders did join as moving ones, so the silence comes from their sharing a body,
  // not from their being absent.
  EXPECT_EQ(s.World.MovingColliderCount(), 3u);
}

// The Rigidbody sits on hero, the collider on its child. The collider's own object hears of the
// overlap first, then the object with the body; hero was recorded first, so the order is not that
// of the Record calls.
TEST(Triggers, ChildColliderNotifiesItsBodysObjectToo) {
  PhysicsScene s;
  auto& crystal = s.Sphere("crystal", {0, 0, 0}, 0.5f, true);
  (void)crystal;
  Engine::GameObject& hero = s.Object("hero", {5, 0, 0});
  hero.AddComponent<Engine::Rigidbody>().SetKinematic(true);
  s.Record(hero);
  Engine::GameObject& body = s.Scene.CreateObject("body", &hero.GetTransform());
  body.AddComponent<Engine::SphereCollider>().SetRadius(0.5f);
  s.Record(body);
  hero.GetTransform().SetPosition({0.5f, 0, 0});
  s.Step();
  EXPECT_EQ(s.TakeLog(), (Lines{"body enter crystal", "hero enter crystal"}));
}

enum class SwitchOff { Disable, Deactivate, Destroy };

class SwitchedOff : public ::testing::TestWithParam<SwitchOff> {};

// Switching a trigger off ends its overlap without an exit line on either side, unlike moving
// away. The pair is forgotten as well: if it were still remembered, switching back on in place
// would give no second enter.
TEST_P(SwitchedOff, DropsItsPairsWithoutLeaving) {
  PhysicsScene s;
  auto& crystal = s.Sphere("crystal", {0, 0, 0}, 0.5f, true);
  s.Record(crystal.GetGameObject());
  auto& hero = s.Mover("hero", {0.5f, 0, 0}, 0.5f);
  s.Step();
  ASSERT_EQ(s.TakeLog().size(), 2u);
  switch (GetParam()) {
    case SwitchOff::Disable:
      crystal.SetEnabled(false);
      break;
    case SwitchOff::Deactivate:
      crystal.GetGameObject().SetActive(false);
      break;
    case SwitchOff::Destroy:
      s.Scene.Destroy(crystal.GetGameObject());
      break;
  }
  s.Step(2);
  EXPECT_EQ(s.TakeLog(), Lines{});
  // A destroyed crystal cannot be switched back on, and the reference to it must not be used any
  // more.
  if (GetParam() == SwitchOff::Destroy) return;
  // Back on while still overlapping: a fresh enter.
  crystal.SetEnabled(true);
  crystal.GetGameObject().SetActive(true);
  s.Step();
  EXPECT_EQ(s.TakeLog(), (Lines{"crystal enter hero", "hero enter crystal"}));
  (void)hero;
}

INSTANTIATE_TEST_SUITE_P(Ways, SwitchedOff,
                         ::testing::Values(SwitchOff::Disable, SwitchOff::Deactivate,
                                           SwitchOff::Destroy));

TEST(Triggers, TeleportReportsTheLeaveAtTheNextStep) {
  PhysicsScene s;
  s.Sphere("portal", {0, 0, 0}, 1.0f, true);
  auto& hero = s.Mover("hero", {0, 0, 0}, 0.5f, false);
  s.Step();
  EXPECT_EQ(s.TakeLog(), Lines{"hero enter portal"});
  hero.GetTransform().SetPosition({500, 0, 500});
  s.Step();
  EXPECT_EQ(s.TakeLog(), Lines{"hero exit portal"});
}

TEST(Triggers, EnablingATriggerOverAParticipantEntersIt) {
  PhysicsScene s;
  auto& gate = s.Sphere("gate", {0, 0, 0}, 1.0f, true);
  gate.SetEnabled(false);
  s.Mover("hero", {0, 0, 0}, 0.5f, false);
  s.Step(2);
  EXPECT_EQ(s.TakeLog(), Lines{});
  gate.SetEnabled(true);
  s.Step();
  EXPECT_EQ(s.TakeLog(), Lines{"hero enter gate"});
}

// Creates the spheres as c4 down to c0 at x 0 to 1.2, so creation order runs against name order. a
// starts out of reach (-3 with radius 2 ends at -1), then covers -1.4 to 2.6: that takes in all
// five in one step and stops short of b, which begins at 2.9.
Lines OrderRun() {
  PhysicsScene s;
  for (int i = 0; i < 5; ++i)
    s.Sphere(PhysicsTest::Name("c", 4 - i), {float(i) * 0.3f, 0, 0}, 0.2f, true);
  s.Mover("b", {3, 0, 0}, 0.1f);
  auto& a = s.Mover("a", {-3, 0, 0}, 2.0f);
  a.GetTransform().SetPosition({0.6f, 0, 0});
  s.Step();
  return s.TakeLog();
}

TEST(Triggers, OrderFollowsColliderIdsAndRepeats) {
  const Lines first = OrderRun();
  EXPECT_EQ(first, (Lines{"a enter c4", "a enter c3", "a enter c2", "a enter c1", "a enter c0"}));
  EXPECT_EQ(OrderRun(), first);
}

// At 0.2 the hero touches c1, c2 and c3 at once, and the hook changes the world while the first
// enter is being delivered. The c2 pair is dropped for both sides (c2 is recorded too), the c3
// enter still arrives, and the new sphere waits for the next step.
TEST(Triggers, HandlersMayChangeTheWorldMidDelivery) {
  PhysicsScene s;
  auto& c1 = s.Sphere("c1", {0, 0, 0}, 0.5f, true);
  auto& c2 = s.Sphere("c2", {0.2f, 0, 0}, 0.5f, true);
  auto& c3 = s.Sphere("c3", {0.4f, 0, 0}, 0.5f, true);
  s.Record(c2.GetGameObject());
  auto& hero = s.Mover("hero", {20, 0, 0}, 0.5f);
  auto& rec = *hero.GetGameObject().GetComponent<PhysicsTest::TriggerRecorder>();
  rec.Hook = [&](Engine::Collider& other, bool enter) {
    if (enter && &other == &c1) {
      c2.SetEnabled(false);                           // switched off before its turn
      s.Sphere("spawned", {0, 0, 0}, 0.5f, true);     // joins next step
      hero.GetTransform().SetPosition({0.1f, 0, 0});  // moved: no effect on this delivery
    }
  };
  hero.GetTransform().SetPosition({0.2f, 0, 0});
  s.Step();
  EXPECT_EQ(s.TakeLog(), (Lines{"hero enter c1", "hero enter c3"}));
  rec.Hook = nullptr;
  s.Step();
  EXPECT_EQ(s.TakeLog(), Lines{"hero enter spawned"});
  (void)c3;
}

TEST(Triggers, AThrowingHandlerIsLoggedAndOthersStillRun) {
  Engine::LogCapture capture;
  PhysicsScene s;
  auto& crystal = s.Sphere("crystal", {0, 0, 0}, 0.5f, true);
  // The crystal's line is in the log despite the throw, so the recorder has to write it before
  // running its Hook.
  s.Record(crystal.GetGameObject()).Hook = [](Engine::Collider&, bool) {
    throw std::runtime_error("boom");
  };
  s.Mover("hero", {0.2f, 0, 0}, 0.5f);
  s.Step();
  EXPECT_EQ(s.TakeLog(), (Lines{"crystal enter hero", "hero enter crystal"}));
  EXPECT_TRUE(capture.Contains("boom"));
}

}  // namespace
