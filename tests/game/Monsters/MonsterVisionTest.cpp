/*
 * Puts players at chosen spots around a monster that looks along +z, advances the scene step by
 * step, and checks who becomes the target, who dies and which events are raised. A test builds a
 * rig, attaches a recorder to its vision where event order matters, adds players and then usually
 * enables the vision before the first step. The table at the top pins the limits of the vision's
 * zones after a single step. The later tests compare whole event logs, so an extra, missing or
 * reordered event fails them even if the final state is right.
 */
#include <cmath>
#include <string>
#include <vector>

#include "tests/game/Monsters/MonsterFixture.h"

namespace MonstersTest {
namespace {

// Where a participant stands `distance` metres from the monster, `degrees` off its look (+z).
Vec3 At(float degrees, float distance) {
  // The sine gives x and the cosine gives z, so 0 degrees is straight ahead, 90 is beside and 180
  // is behind. At(30, 8), for example, is about (4, 0, 6.93).
  const double r = double(degrees) * 3.14159265358979323846 / 180.0;
  return {float(std::sin(r)) * distance, 0.0f, float(std::cos(r)) * distance};
}

// Records the vision's events in the order they come, with the participants' deaths among them.
struct Recorder {
  std::vector<std::string> Log;
  // The handlers keep this recorder's address, so it must stay in place, neither moved nor copied,
  // for as long as the vision can raise events.
  explicit Recorder(ViewFields::MonsterVision& v) {
    v.TargetFound.SubscribeFn([this](Participants::Participant& p) {
      Log.push_back("Found " + p.GetGameObject().Name());
    });
    v.TargetLost.SubscribeFn([this] { Log.push_back("Lost"); });
    v.TargetDied.SubscribeFn([this] { Log.push_back("TargetDied"); });
    v.TargetWarped.SubscribeFn([this] { Log.push_back("TargetWarped"); });
    v.EdgeReached.SubscribeFn([this] { Log.push_back("Edge"); });
    v.Attacking.SubscribeFn([this] { Log.push_back("Attacking"); });
  }
  // Renaming the object makes the "Found" entry carry the test's own name. The name is captured by
  // value, so several watched participants can share one recorder and still be told apart in the
  // log.
  void Watch(Participants::Participant& p, std::string name) {
    p.GetGameObject().SetName(name);
    p.Died.SubscribeFn([this, name](Participants::Participant&) { Log.push_back(name + " died"); });
  }
};

// One row of the table. Both flags are checked after the same step, and a caught player is dead
// and no longer the target, so a row with Caught set has Seen false.
struct ZoneCase {
  const char* What;
  MonsterRig::Options Options;
  float Degrees;
  float Distance;
  bool Seen;
  bool Caught;
};

class Zones : public ::testing::TestWithParam<ZoneCase> {};

// One step is enough to decide a case, so every row gets a fresh rig and nothing carries over from
// the row before.
TEST_P(Zones, DecideSeenCaughtOrNotSeen) {
  const ZoneCase& c = GetParam();
  MonsterRig rig(c.Options);
  Player& p = rig.AddPlayer(At(c.Degrees, c.Distance));
  rig.EnableVision();
  rig.S.Step();
  EXPECT_EQ(rig.Vision->CurrentTarget() == &p, c.Seen) << c.What;
  EXPECT_EQ(p.IsDead(), c.Caught) << c.What;
}

// Defaults: range 12, angle 60 (h = 30), killRange 5, backRange 2.5.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Zones,
    ::testing::Values(ZoneCase{"exactly at range", {}, 0.0f, 12.0f, true, false},
                      ZoneCase{"just beyond range", {}, 0.0f, 12.01f, false, false},
                      ZoneCase{"exactly h off the look", {}, 30.0f, 8.0f, true, false},
                      ZoneCase{"just outside the cone", {}, 30.5f, 8.0f, false, false},
                      ZoneCase{"exactly at kill range", {}, 0.0f, 5.0f, false, true},
                      ZoneCase{"just beyond kill range", {}, 0.0f, 5.01f, true, false},
                      ZoneCase{"cone edge inside kill range", {}, 30.0f, 4.0f, false, true},
                      ZoneCase{"behind, exactly at back range", {}, 180.0f, 2.5f, true, false},
                      ZoneCase{"behind, just beyond back range", {}, 180.0f, 2.51f, false, false},
                      ZoneCase{"beside, near zone", {}, 90.0f, 1.0f, true, false},
                      ZoneCase{"right at the eyes", {}, 0.0f, 0.0f, false, true},
                      ZoneCase{"kill range below back range, in cone inside near zone",
                               {.KillRange = 1.0f},
                               10.0f,
                               2.0f,
                               false,
                               true},
                      ZoneCase{"kill range below back range, in cone beyond it",
                               {.KillRange = 1.0f},
                               10.0f,
                               3.0f,
                               true,
                               false}));

// The three spots would otherwise be seen, caught and seen in turn. The wall stands between the
// monster and the participant each time, for example at z = 7 with the player at z = 9, and must
// prevent both outcomes.
TEST(MonsterVision, AWallHidesInEveryZone) {
  struct Case {
    const char* What;
    Vec3 Participant;
    Vec3 Wall;
  } cases[] = {
      {"in the cone beyond kill range", {0, 0, 9}, {0, 1, 7}},
      {"in the cone within kill range", {0, 0, 3}, {0, 1, 2}},
      {"right behind in the near zone", {0, 0, -2}, {0, 1, -1}},
  };
  for (const Case& c : cases) {
    MonsterRig rig;
    rig.Box(c.Wall, {4.0f, 2.0f, 0.4f}, kWallLayer);
    Player& p = rig.AddPlayer(c.Participant);
    rig.EnableVision();
    rig.S.Step();
    EXPECT_EQ(rig.Vision->CurrentTarget(), nullptr) << c.What;
    EXPECT_FALSE(p.IsDead()) << c.What;
  }
}

// Same places and sizes as the first wall case above, with only the layer changed. The sight check
// therefore has to filter by layer and not stop at whatever box is in the way.
TEST(MonsterVision, ABoxOnAnotherLayerDoesNotHide) {
  MonsterRig rig;
  rig.Box({0, 1, 7}, {4.0f, 2.0f, 0.4f}, 3);
  Player& p = rig.AddPlayer({0, 0, 9});
  rig.EnableVision();
  rig.S.Step();
  EXPECT_EQ(rig.Vision->CurrentTarget(), &p);
}

// At 2 m behind, the player is inside the back range of 2.5 and also nearer than the kill range of
// 5, but outside the cone. Distance alone must not kill it.
TEST(MonsterVision, NearZoneBehindIsSeenButCaughtOnlyOnceInTheCone) {
  MonsterRig rig;
  Recorder r(*rig.Vision);
  Player& p = rig.AddPlayer({0, 0, -2});
  r.Watch(p, "P");
  rig.EnableVision();
  rig.S.Step(5);
  EXPECT_EQ(r.Log, (std::vector<std::string>{"Found P"}));
  EXPECT_FALSE(p.IsDead());
  // Only the monster turns. The player is still 2 m away but now straight ahead, so the next step
  // catches it, with "Attacking" raised before the death.
  rig.Root->GetTransform().SetEulerAngles({0.0f, 180.0f, 0.0f});
  rig.S.Step();
  // The vision hears the death first: it subscribed before the recorder did.
  EXPECT_EQ(r.Log, (std::vector<std::string>{"Found P", "Attacking", "TargetDied", "P died"}));
}

// Both players start inside the cone and beyond kill range, at 8 m and about 10.05 m, so the
// nearer one is the first target.
TEST(MonsterVision, TheNearerIsCaughtAndTheFartherBecomesTheTargetInTheSameStep) {
  MonsterRig rig;
  Recorder r(*rig.Vision);
  Player& near = rig.AddPlayer({0, 0, 8});
  Player& far = rig.AddPlayer({1, 0, 10});
  r.Watch(near, "Near");
  r.Watch(far, "Far");
  rig.EnableVision();
  rig.S.Step();
  ASSERT_EQ(rig.Vision->CurrentTarget(), &near);
  // At 4 m the target is within the kill range of 5. The same step must go on after the kill and
  // pick the remaining player, without a "Lost" in between, because the death has already ended
  // the old target.
  near.GetTransform().SetPosition({0, 0, 4});
  rig.S.Step();
  EXPECT_EQ(r.Log, (std::vector<std::string>{"Found Near", "Attacking", "TargetDied", "Near died",
                                             "Found Far"}));
  EXPECT_EQ(rig.Vision->CurrentTarget(), &far);
}

// Ten steps on each side show that the events mark changes and not states. The move to 20 m leaves
// the range of 12, so the target goes back to null with a single "Lost".
TEST(MonsterVision, FoundOnceWhileVisibleLostOnceWhenGone) {
  MonsterRig rig;
  Recorder r(*rig.Vision);
  Player& p = rig.AddPlayer({0, 0, 9});
  r.Watch(p, "P");
  rig.EnableVision();
  rig.S.Step(10);
  p.GetTransform().SetPosition({0, 0, 20});
  rig.S.Step(10);
  EXPECT_EQ(r.Log, (std::vector<std::string>{"Found P", "Lost"}));
  EXPECT_EQ(rig.Vision->CurrentTarget(), nullptr);
}

// B starts at about 11.18 m, farther than A at 10 m, and then moves to about 7.07 m. The nearer
// player takes over at once, and neither comes within the kill range of 5, so no death can explain
// the change.
TEST(MonsterVision, SwitchingTargetsRaisesNoLossBetween) {
  MonsterRig rig;
  Recorder r(*rig.Vision);
  Player& a = rig.AddPlayer({0, 0, 10});
  Player& b = rig.AddPlayer({2, 0, 11});
  r.Watch(a, "A");
  r.Watch(b, "B");
  rig.EnableVision();
  rig.S.Step();
  b.GetTransform().SetPosition({1, 0, 7});
  rig.S.Step();
  EXPECT_EQ(r.Log, (std::vector<std::string>{"Found A", "Found B"}));
}

TEST(MonsterVision, AnImmortalInCatchDistanceRaisesAttackingEveryStepAndIsNoTarget) {
  MonsterRig rig;
  Recorder r(*rig.Vision);
  Player& p = rig.AddPlayer({0, 0, 3});
  r.Watch(p, "P");
  p.Begin();  // immortal for 1.5 s
  rig.EnableVision();
  rig.S.Step(10);
  // One entry for each of the ten steps and no "Found": an attack on an immortal is repeated every
  // step, and the immortal is never taken as a target meanwhile.
  EXPECT_EQ(r.Log, std::vector<std::string>(10, "Attacking"));
  EXPECT_EQ(rig.Vision->CurrentTarget(), nullptr);
  EXPECT_FALSE(p.IsDead());
  // The ten steps above have already used up part of the spell, so another 1.5 s surely runs past
  // its end.
  rig.S.StepSeconds(1.5);
  EXPECT_TRUE(p.IsDead()) << "caught once the immortality is over";
}

TEST(MonsterVision, DeathsAndWarps) {
  {
    MonsterRig rig;
    Recorder r(*rig.Vision);
    Player& p = rig.AddPlayer({0, 0, 9});
    r.Watch(p, "P");
    rig.EnableVision();
    rig.S.Step();
    // The death comes from outside the vision and between steps. Both log entries must be there as
    // soon as the call returns, without waiting for the next step.
    p.Die();
    EXPECT_EQ(r.Log, (std::vector<std::string>{"Found P", "TargetDied", "P died"}))
        << "a current target dying elsewhere";
    EXPECT_EQ(rig.Vision->CurrentTarget(), nullptr);
    rig.S.Step(5);
    EXPECT_EQ(r.Log.size(), 3u) << "the dead are skipped";
    // A respawn starts a new immortal spell, but at 9 m the player is beyond kill range, so it is
    // simply found again and not attacked.
    p.Respawn({0, 0, 9});
    rig.S.Step();
    EXPECT_EQ(r.Log.back(), "Found P") << "seen again after the respawn";
  }
  {
    MonsterRig rig;
    Recorder r(*rig.Vision);
    Player& seen = rig.AddPlayer({0, 0, 9});
    Player& other = rig.AddPlayer({0, 0, 30});
    r.Watch(seen, "Seen");
    rig.EnableVision();
    rig.S.Step();
    // This player is 30 m away and was never the target. Its warp takes it off the list, leaving
    // one of two, and raises nothing, while the warp of the current target below raises
    // "TargetWarped".
    other.WarpTo({0, 0, 40});
    EXPECT_EQ(rig.Vision->Targets().size(), 1u);
    EXPECT_EQ(r.Log, (std::vector<std::string>{"Found Seen"})) << "dropped silently";
    seen.WarpTo({0, 0, 40});
    EXPECT_EQ(r.Log, (std::vector<std::string>{"Found Seen", "TargetWarped"}));
    EXPECT_TRUE(rig.Vision->Targets().empty());
    seen.Die();
    EXPECT_EQ(r.Log.size(), 2u) << "no longer watched after the warp";
  }
}

// AddPlayer has already put the player on the vision's list, so the explicit call is the second
// one. A doubled subscription would show up as a second "TargetDied". The player is not passed to
// Watch, so it keeps the name "Player" and logs no death of its own.
TEST(MonsterVision, AddingTwiceWatchesOnce) {
  MonsterRig rig;
  Recorder r(*rig.Vision);
  Player& p = rig.AddPlayer({0, 0, 9});
  rig.Vision->AddTarget(p);
  EXPECT_EQ(rig.Vision->Targets().size(), 1u);
  rig.EnableVision();
  rig.S.Step();
  p.Die();
  EXPECT_EQ(r.Log, (std::vector<std::string>{"Found Player", "TargetDied"}));
}

// Two rigs, each lacking one condition: the first is enabled but has no targets, the second has a
// player 3 m ahead, well within kill range, but is never enabled.
TEST(MonsterVision, NothingHappensBeforeEnableOrWithoutTargets) {
  MonsterRig rig;
  Recorder r(*rig.Vision);
  rig.EnableVision();
  rig.S.Step(5);
  EXPECT_TRUE(r.Log.empty());
  MonsterRig off;
  Recorder r2(*off.Vision);
  Player& p = off.AddPlayer({0, 0, 3});
  off.S.Step(5);
  EXPECT_TRUE(r2.Log.empty());
  EXPECT_FALSE(p.IsDead());
}

TEST(MonsterVision, EdgesOnTheEdgeLayerAreNoticedOthersIgnored) {
  MonsterRig rig;
  Recorder r(*rig.Vision);
  rig.Box({0, 0.5f, 4.0f}, {2, 1, 2}, 3);
  rig.S.Step(2);
  EXPECT_TRUE(r.Log.empty());
  // This box lies behind the monster, so edges are noticed without regard to the look. Two steps
  // of contact still give one entry.
  rig.Box({0, 0.5f, -4.5f}, {2, 1, 2}, kEdgeLayer);
  rig.S.Step(2);
  EXPECT_EQ(r.Log, (std::vector<std::string>{"Edge"})) << "noticed even before Enable";
}

TEST(MonsterVision, HandsItsConeSettingsToTheRendererAndSizesTheSphere) {
  MonsterRig rig;
  EXPECT_FLOAT_EQ(rig.Cone->Range(), 12.0f);
  EXPECT_FLOAT_EQ(rig.Cone->BackRange(), 2.5f);
  EXPECT_FLOAT_EQ(rig.Cone->Angle(), 60.0f);
  EXPECT_FLOAT_EQ(rig.Cone->MeshResolution(), 3.0f);
  EXPECT_TRUE(rig.Cone->ObstacleMask().Contains(kWallLayer));
  // The radius equals the default kill range of 5.
  EXPECT_FLOAT_EQ(rig.Vision->GetComponent<Engine::SphereCollider>()->Radius(), 5.0f);
  EXPECT_FALSE(rig.Vision->Enabled());
}

}  // namespace
}  // namespace MonstersTest
