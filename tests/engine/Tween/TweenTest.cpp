/*
 * Drives a real Scene frame by frame and reads back transforms, captured floats, callback counts
 * and log text to pin down how tweens behave. Tests on the fixture start tweens through the Tween
 * functions, keep the returned handle when they need to steer or query it, and step the scene
 * mostly in quarter seconds, so a one-second tween ends on its fourth frame. The TweenSystem
 * fetched from the same scene supplies pool sizes and counts of running tweens. Setters and
 * callbacks capture test locals by reference, so those locals must outlive the frames that run
 * them. Intermediate values are compared with a tolerance, end values mostly exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Tween/Tween.h"
#include "engine/Tween/TweenSystem.h"

namespace Engine {
namespace {

constexpr float kFrame = 0.25f;  // exact in binary, so elapsed times add up without rounding

class TweenTest : public ::testing::Test {
 protected:
  // The console switch is shared by the whole process, so the destructor has to turn it back on
  // for later tests. Members are destroyed after the destructor body, which means the scene is
  // torn down with the console already enabled.
  TweenTest() { Log::SetConsoleEnabled(false); }
  ~TweenTest() override { Log::SetConsoleEnabled(true); }

  // Passing dt replaces the quarter-second step; the endless loop test uses it for one long 2.25
  // second frame.
  void Frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) _scene.Frame(dt);
  }
  // Names need not be unique: the zero-duration test creates three objects called "target" in one
  // scene.
  Transform& NewTransform(const char* name = "target") {
    return _scene.CreateObject(name).GetTransform();
  }
  TweenSystem& System() { return _scene.System<TweenSystem>(); }

  Scene _scene;
};

// Starts a tween from inside Update, the way game components do.
class StartsTweenOnUpdate : public Component {
 public:
  void Update() override {
    // Without the guard every frame would start another move from the current position, and the
    // handle would be overwritten while the test still relies on it.
    if (Started) return;
    Started = true;
    Handle = Tween::LocalMove(GetTransform(), Vec3{4.0f, 0.0f, 0.0f}, 1.0f).SetEase(Ease::Linear);
  }
  bool Started = false;
  TweenHandle Handle;
};

// Plain data rather than a component, so it carries no scene of its own and Fade is handed the
// scene explicitly. The colour is read through Color and written through SetColor.
struct Tinted {
  Rgba color{0.2f, 0.4f, 0.6f, 1.0f};
  Rgba Color() const { return color; }
  void SetColor(Rgba c) { color = c; }
};

TEST(EasingTest, KnownPointsOfEachCurve) {
  struct Case {
    Ease ease;
    float T;
    float Expected;
  };
  // The values follow from the curve formulas. InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125, and
  // at 0.75 it mirrors to 1 - 0.125 = 0.875. OutBack mirrors InBack in the same way: 1 -
  // (-0.0876975) = 1.0876975, so both curves leave the 0 to 1 range on purpose.
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},        {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},  {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},    {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InSine, 0.5f, 0.29289322f}, {Ease::OutSine, 0.5f, 0.70710678f},
      {Ease::InOutSine, 0.5f, 0.5f},     {Ease::OutBack, 0.5f, 1.0876975f},
      {Ease::InBack, 0.5f, -0.0876975f}, {Ease::OutBounce, 0.5f, 0.765625f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Easing::Evaluate(c.ease, c.T), c.Expected, 1e-5f) << static_cast<int>(c.ease);
  // Walks the enum by number, which relies on the values being contiguous from 0 with OutBounce
  // last. A curve added after OutBounce would be skipped until this bound is moved.
  for (int e = 0; e <= static_cast<int>(Ease::OutBounce); ++e) {
    const Ease ease = static_cast<Ease>(e);
    // Exact comparison matters at both ends, since a tween must start and land on its given values
    // without drift. Progress past 1 is clamped to 1, and NaN counts as 0 so that it cannot spread
    // into a transform.
    EXPECT_EQ(Easing::Evaluate(ease, 0.0f), 0.0f);
    EXPECT_EQ(Easing::Evaluate(ease, 1.0f), 1.0f);
    EXPECT_EQ(Easing::Evaluate(ease, 2.0f), 1.0f);
    EXPECT_EQ(Easing::Evaluate(ease, std::numeric_limits<float>::quiet_NaN()), 0.0f);
  }
}

TEST_F(TweenTest, AdvancesEachFrameAndCompletesExactlyAtItsDuration) {
  Transform& t = NewTransform();
  int completions = 0;
  TweenHandle h =
      Tween::Move(t, Vec3{10.0f, 0.0f, -2.0f}, 1.0f).SetEase(Ease::Linear).OnComplete([&] {
        ++completions;
      });
  // A quarter of the way per frame: 10 * 0.25 = 2.5, then 5 and 7.5. The fourth frame reaches the
  // full second and is checked separately below.
  const float expectedX[] = {2.5f, 5.0f, 7.5f};
  for (float x : expectedX) {
    Frames(1);
    EXPECT_FLOAT_EQ(t.Position().x, x);
    EXPECT_TRUE(h.IsActive());
    EXPECT_EQ(completions, 0);
  }
  Frames(1);
  EXPECT_EQ(t.Position(), (Vec3{10.0f, 0.0f, -2.0f}));
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(h.IsActive());
  // Further frames show that completion fires once and is not repeated for an ended tween.
  Frames(3);
  EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndLastValueIsExact) {
  float value = 0.0f;
  Tween::Float(_scene, 0.1f, 0.7f, 1.0f, [&](float v) { value = v; });
  Frames(2);
  // Half the time gives OutQuad(0.5) = 0.75, so the value is 0.1 + 0.6 * 0.75 = 0.55. A linear
  // default would give 0.4.
  EXPECT_NEAR(value, 0.1f + 0.6f * 0.75f, 1e-6f);
  Frames(2);
  // Compared without tolerance: computing 0.1f + (0.7f - 0.1f) may round to a neighbour of 0.7f,
  // so the last step has to deliver the end value itself.
  EXPECT_EQ(value, 0.7f);
}

TEST_F(TweenTest, FloatFromGetterReadsStartWhenItFirstAdvances) {
  float value = 3.0f;
  Tween::Float(
      _scene, [&] { return value; }, [&](float v) { value = v; }, 5.0f, 1.0f)
      .SetEase(Ease::Linear);
  value = 1.0f;  // changed after the call, before the first update
  Frames(2);
  // Halfway from 1 to 5 is 3. Had the start been read at the call, the result would be halfway
  // from 3 to 5, which is 4. The getter must also be read just once, because the setter writes to
  // the same variable.
  EXPECT_FLOAT_EQ(value, 3.0f);
}

TEST_F(TweenTest, StartedInUpdateMovesThatFrameStartedInCallbackWaitsAFrame) {
  GameObject& go = _scene.CreateObject("mover");
  auto& starter = go.AddComponent<StartsTweenOnUpdate>();
  Frames(1);
  // Update runs before the tweens advance within a frame, so the new move already covers 4 * 0.25
  // = 1 unit in the frame that started it.
  EXPECT_FLOAT_EQ(go.GetTransform().LocalPosition().x, 1.0f);

  Transform& other = NewTransform("other");
  float followerValue = -1.0f;
  // The callback is attached to a tween that is already running, through the handle the component
  // kept.
  starter.Handle.OnComplete([&] {
    Tween::Float(_scene, 0.0f, 8.0f, 1.0f, [&](float v) {
      followerValue = v;
    }).SetEase(Ease::Linear);
    Tween::Move(other, Vec3{1.0f}, 0.0f);
  });
  // With the first frame these make one full second, so the mover completes on the last of them
  // and its callback creates two tweens in the middle of the tween pass.
  Frames(3);
  EXPECT_FALSE(starter.Handle.IsActive());
  EXPECT_EQ(followerValue, -1.0f);  // not advanced in the pass that created it
  // Even a zero-duration move waits for the next pass instead of being applied on creation.
  EXPECT_EQ(other.Position(), Vec3{0.0f});
  Frames(1);
  // One frame of the follower: 8 * 0.25 = 2.
  EXPECT_FLOAT_EQ(followerValue, 2.0f);
  EXPECT_EQ(other.Position(), Vec3{1.0f});
}

TEST_F(TweenTest, ZeroAndInvalidDurationsCompleteAtFirstUpdateWithEndValue) {
  // Zero, negative and NaN durations share one rule: the tween is over at its first update.
  const float durations[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()};
  for (float d : durations) {
    Transform& t = NewTransform();
    int completions = 0;
    Tween::Scale(t, 3.0f, d).OnComplete([&] { ++completions; });
    // Creating the tween changes nothing yet; the scale is still 1 until a frame runs.
    EXPECT_EQ(t.LocalScale(), Vec3{1.0f});
    Frames(1);
    EXPECT_EQ(t.LocalScale(), Vec3{3.0f}) << d;
    EXPECT_EQ(completions, 1);
  }
}

TEST_F(TweenTest, LocalHeightTouchesOnlyY) {
  Transform& parent = NewTransform("parent");
  parent.SetPosition(Vec3{0.0f, 5.0f, 0.0f});
  GameObject& child = _scene.CreateObject("child", &parent);
  child.GetTransform().SetLocalPosition(Vec3{1.0f, 4.0f, 2.0f});
  Tween::LocalMoveY(child.GetTransform(), 0.0f, 1.0f).SetEase(Ease::Linear);
  Frames(2);
  // Moves x by hand halfway through while writing back the current y. A tween that stored and
  // rewrote the whole vector would drag x back to 1 in the next frame.
  child.GetTransform().SetLocalPosition(Vec3{7.0f, child.GetTransform().LocalPosition().y, 2.0f});
  Frames(2);
  EXPECT_EQ(child.GetTransform().LocalPosition(), (Vec3{7.0f, 0.0f, 2.0f}));
  // The tween works in local space: local y is 0, and the parent adds its 5.
  EXPECT_FLOAT_EQ(child.GetTransform().Position().y, 5.0f);
}

TEST_F(TweenTest, SequenceWaitsItsIntervalThenPlaysItemsInOrder) {
  Transform& t = NewTransform();
  t.SetLocalScale(Vec3{0.0f});
  std::vector<std::string> calls;
  // The handle is kept in a variable because the chained calls act on the same sequence, and its
  // duration and state are queried later.
  TweenHandle seq = Tween::Sequence(_scene);
  seq.Append(Tween::Scale(t, 2.0f, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
       calls.push_back("grow");
     }))
      .Append(Tween::Scale(t, 1.0f, 0.25f).SetEase(Ease::Linear).OnComplete([&] {
        calls.push_back("settle");
      }))
      .PrependInterval(0.5f)
      .OnComplete([&] { calls.push_back("sequence"); });
  // The interval goes to the front although it is added last: 0.5 waiting + 0.5 growing + 0.25
  // settling = 1.25 seconds, or five frames.
  EXPECT_FLOAT_EQ(seq.Duration(), 1.25f);

  Frames(2);  // the interval
  EXPECT_EQ(t.LocalScale(), Vec3{0.0f});
  Frames(1);
  // At 0.75 seconds the first item is 0.25 into its 0.5, halfway from 0 to 2.
  EXPECT_FLOAT_EQ(t.LocalScale().x, 1.0f);
  Frames(1);
  EXPECT_EQ(t.LocalScale(), Vec3{2.0f});
  EXPECT_EQ(calls, std::vector<std::string>{"grow"});
  Frames(1);  // the second item starts from where the first ended
  EXPECT_EQ(t.LocalScale(), Vec3{1.0f});
  // The last item and the sequence end in the same frame, and the item's callback comes before the
  // sequence's own.
  EXPECT_EQ(calls, (std::vector<std::string>{"grow", "settle", "sequence"}));
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, SequenceWithTrailingIntervalCompletesAfterIt) {
  Tinted sprite;
  int done = 0;
  // The interval is appended before the fade, so it acts as a delay: one second of waiting, then
  // half a second of fading, six frames in total.
  Tween::Sequence(_scene)
      .AppendInterval(1.0f)
      .Append(Tween::Fade(_scene, sprite, 0.0f, 0.5f).SetEase(Ease::Linear))
      .OnComplete([&] { ++done; });
  Frames(4);
  EXPECT_EQ(sprite.color.A, 1.0f);
  Frames(1);
  EXPECT_FLOAT_EQ(sprite.color.A, 0.5f);
  // Fading replaces alpha alone; red keeps the value it was built with.
  EXPECT_FLOAT_EQ(sprite.color.R, 0.2f);
  Frames(1);
  EXPECT_EQ(sprite.color.A, 0.0f);
  EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, LoopsRestartFromStartValues) {
  float value = 0.0f;
  int completions = 0;
  TweenHandle h = Tween::Float(_scene, 0.0f, 4.0f, 1.0f, [&](float v) { value = v; })
                      .SetEase(Ease::Linear)
                      .SetLoops(3)
                      .OnComplete([&] { ++completions; });
  // Four frames end the first lap exactly. On that boundary the setter gets the start of the next
  // lap, 0, rather than the end value 4.
  Frames(4);
  EXPECT_EQ(value, 0.0f);  // the second lap begins at the start value
  EXPECT_EQ(h.CompletedLoops(), 1);
  Frames(1);
  EXPECT_FLOAT_EQ(value, 1.0f);
  // 4 + 1 + 7 = 12 frames, three laps of four. With no lap left to begin, the value stays on 4,
  // and OnComplete fires once for the whole run instead of once per lap.
  Frames(7);
  EXPECT_EQ(value, 4.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenTest, EndlessLoopNeverCompletesAndLongFrameKeepsPhase) {
  float value = 0.0f;
  int completions = 0;
  TweenHandle h = Tween::Float(_scene, 0.0f, 1.0f, 1.0f, [&](float v) { value = v; })
                      .SetEase(Ease::Linear)
                      .SetLoops(-1)
                      .OnComplete([&] { ++completions; });
  // Raises the cap on the frame step so that the 2.25 second frame below reaches the tweens uncut.
  _scene.GetTime().SetMaximumDeltaTime(10.0f);
  Frames(1, 2.25f);
  // 2.25 seconds is two full laps plus 0.25, so the remainder carries over instead of the lap
  // starting again at 0.
  EXPECT_FLOAT_EQ(value, 0.25f);
  // Forty quarter-second frames are ten more laps, which leaves the phase where it was.
  Frames(40);
  EXPECT_TRUE(h.IsActive());
  EXPECT_EQ(completions, 0);
  // An endless tween has no natural end, yet completing it by hand still jumps to the end value
  // and fires OnComplete once.
  h.Kill(true);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, LoopedSequenceRewindsItsItems) {
  Transform& t = NewTransform();
  TweenHandle seq =
      Tween::Sequence(_scene)
          .Append(Tween::LocalMove(t, Vec3{2.0f, 0.0f, 0.0f}, 0.5f).SetEase(Ease::Linear))
          .Append(Tween::LocalMove(t, Vec3{2.0f, 2.0f, 0.0f}, 0.5f).SetEase(Ease::Linear))
          .SetLoops(2);
  Frames(4);
  // Back at the first item's start. The second item starts from (2, 0, 0), so rewinding to that
  // item's start alone would leave x at 2.
  EXPECT_EQ(t.LocalPosition(), Vec3{0.0f});
  EXPECT_TRUE(seq.IsActive());
  Frames(3);
  // Three frames into lap two: the first item is done and the second is halfway from y 0 to y 2.
  EXPECT_FLOAT_EQ(t.LocalPosition().y, 1.0f);
  Frames(1);
  EXPECT_EQ(t.LocalPosition(), (Vec3{2.0f, 2.0f, 0.0f}));
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, KillWithoutCompletingStopsQuietly) {
  Transform& t = NewTransform();
  int completions = 0;
  int updates = 0;
  TweenHandle h = Tween::Move(t, Vec3{4.0f, 0.0f, 0.0f}, 1.0f)
                      .SetEase(Ease::Linear)
                      .OnUpdate([&] { ++updates; })
                      .OnComplete([&] { ++completions; });
  Frames(1);
  h.Kill();
  // More than enough frames to finish the move if it were still running; the position stays where
  // the first frame left it, at 4 * 0.25 = 1.
  Frames(4);
  EXPECT_FLOAT_EQ(t.Position().x, 1.0f);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(h.IsActive());
  h.Kill(true);  // an ended tween stays ended
  EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, KillWithCompletingJumpsToEndAndFires) {
  Transform& t = NewTransform();
  int completions = 0;
  TweenHandle h = Tween::Move(t, Vec3{4.0f, 0.0f, 0.0f}, 1.0f).OnComplete([&] { ++completions; });
  h.Kill(true);  // before it ever advanced
  // The tween had not advanced at all, so completing it must also work when no frame has set up
  // its start values.
  EXPECT_EQ(t.Position(), (Vec3{4.0f, 0.0f, 0.0f}));
  EXPECT_EQ(completions, 1);

  std::vector<std::string> calls;
  TweenHandle seq =
      Tween::Sequence(_scene)
          .Append(Tween::Scale(t, 2.0f, 1.0f).OnComplete([&] { calls.push_back("a"); }))
          .Append(Tween::Scale(t, 3.0f, 1.0f).OnComplete([&] { calls.push_back("b"); }))
          .OnComplete([&] { calls.push_back("seq"); });
  Frames(1);
  // The first item is a quarter done and the second has not begun. Completing the sequence
  // finishes both in order, fires their callbacks, and then its own.
  seq.Kill(true);
  EXPECT_EQ(t.LocalScale(), Vec3{3.0f});
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "seq"}));
}

TEST_F(TweenTest, CallbacksMayKillThemselvesOthersAndStartTweens) {
  Transform& t = NewTransform();
  float other = 0.0f;
  // Both handles are declared before the callback that captures them by reference. They are
  // assigned before the first frame, so the callback finds the running tweens in them.
  TweenHandle victim;
  TweenHandle self;
  int selfUpdates = 0;
  self = Tween::Move(t, Vec3{1.0f}, 1.0f).OnUpdate([&] {
    ++selfUpdates;
    victim.Kill();
    self.Kill();
    // The pool has to grow while the pass is still walking it and while this very callback is
    // executing, so neither may depend on storage staying where it was.
    for (int i = 0; i < 300; ++i) Tween::Scale(t, 2.0f, 0.5f);  // beyond capacity, mid-pass
  });
  victim = Tween::Float(_scene, 0.0f, 1.0f, 1.0f, [&](float v) { other = v; });
  // Capture starts before the frame because the capacity warning is raised from inside the
  // callback.
  LogCapture log;
  Frames(1);
  EXPECT_EQ(selfUpdates, 1);
  EXPECT_FALSE(self.IsActive());
  EXPECT_FALSE(victim.IsActive());
  EXPECT_EQ(other, 0.0f);  // killed before its turn in the same pass
  EXPECT_TRUE(log.Contains("tween capacity"));
  // The new tweens start advancing a frame after their creation, so two frames cover their 0.5
  // seconds. No tween is left then, which shows the killed ones were released too.
  Frames(2);
  EXPECT_EQ(t.LocalScale(), Vec3{2.0f});
  EXPECT_EQ(System().ActiveTweens(), 0);
}

TEST_F(TweenTest, UnscaledTweensPlayWhileTimeStandsStill) {
  Transform& panel = NewTransform("panel");
  Transform& world = NewTransform("world");
  // SetUpdate(true) makes the tween follow unscaled time; the otherwise identical one on `world`
  // follows scaled time.
  Tween::Scale(panel, 0.0f, 1.0f).SetEase(Ease::Linear).SetUpdate(true);
  Tween::Scale(world, 0.0f, 1.0f).SetEase(Ease::Linear);
  TweenHandle seq = Tween::Sequence(_scene).AppendInterval(0.5f).SetUpdate(true);
  _scene.GetTime().SetTimeScale(0.0f);
  // Half a second of real time: the panel shrinks halfway and the 0.5 second sequence ends, while
  // scaled time has not moved.
  Frames(2);
  EXPECT_FLOAT_EQ(panel.LocalScale().x, 0.5f);
  EXPECT_EQ(world.LocalScale(), Vec3{1.0f});
  EXPECT_FALSE(seq.IsActive());
  _scene.GetTime().SetTimeScale(1.0f);
  Frames(1);
  // One scaled frame takes the scale from 1 to 0.75. Time spent at scale zero is not caught up
  // afterwards.
  EXPECT_FLOAT_EQ(world.LocalScale().x, 0.75f);
}

TEST_F(TweenTest, DestroyedTargetEndsQuietly) {
  GameObject& go = _scene.CreateObject("doomed");
  int calls = 0;
  TweenHandle move = Tween::Move(go.GetTransform(), Vec3{5.0f}, 1.0f).OnComplete([&] { ++calls; });
  float value = 0.0f;
  TweenHandle linked = Tween::Float(_scene, 0.0f, 1.0f, 1.0f, [&](float v) { value = v; })
                           .SetLink(go)
                           .OnUpdate([&] { ++calls; })
                           .OnComplete([&] { ++calls; });
  TweenHandle seq =
      Tween::Sequence(_scene).Append(Tween::Scale(go.GetTransform(), 2.0f, 1.0f)).OnComplete([&] {
        ++calls;
      });
  Frames(1);
  _scene.Destroy(go);
  Frames(1);  // the object goes at the end of this frame
  // Counted only after the object is gone, because the linked tween may still report updates in
  // the frames before that.
  const int callsBefore = calls;
  // Six frames are 1.5 seconds, past the end of each tween here, so a survivor would have fired by
  // now.
  Frames(6);
  EXPECT_EQ(calls, callsBefore);
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(linked.IsActive());
  EXPECT_FALSE(seq.IsActive());
  EXPECT_EQ(System().ActiveTweens(), 0);
}

TEST_F(TweenTest, CapacityGrowsWithOneWarningPerGrowth) {
  // Room for two tweens and one sequence, so the third tween and the second sequence each force a
  // growth.
  Tween::SetCapacity(_scene, 2, 1);
  Transform& t = NewTransform();
  LogCapture log;
  Tween::Scale(t, 2.0f, 1.0f);
  Tween::Scale(t, 2.0f, 1.0f);
  EXPECT_FALSE(log.Contains("capacity"));
  TweenHandle third = Tween::Scale(t, 2.0f, 1.0f);
  Tween::Sequence(_scene);
  Tween::Sequence(_scene);
  // Growth doubles the pool: 2 to 4 and 1 to 2. The count must be exactly one, since a repeated
  // warning would flood the log.
  EXPECT_EQ(log.Count("tween capacity of 2 exceeded; raised to 4"), 1u);
  EXPECT_EQ(log.Count("sequence capacity of 1 exceeded; raised to 2"), 1u);
  EXPECT_EQ(System().TweenCapacity(), 4);
  EXPECT_TRUE(third.IsActive());
  Tween::SetCapacity(_scene, -5, 0);  // taken as 1, the running ones stay
  EXPECT_EQ(System().TweenCapacity(), 1);
  // Shrinking the capacity does not end running tweens, and the two sequences are not part of this
  // count.
  EXPECT_EQ(System().ActiveTweens(), 3);
}

// Objects reserve what they run when they are built: the pools hold the authored capacity plus
// every reservation, so running all of it at once warns of nothing, and the next load starts
// again from the authored capacity.
TEST_F(TweenTest, ReservationsAddToTheCapacityUntilTheSceneUnloads) {
  Tween::SetCapacity(_scene, 2, 1);
  for (int i = 0; i < 3; ++i) Tween::Reserve(_scene, 2, 1);
  Tween::Reserve(_scene, -4, -4);  // nothing
  // 2 authored + 3 * 2 reserved = 8 tweens, and 1 + 3 * 1 = 4 sequences. The negative reservation
  // takes nothing away.
  EXPECT_EQ(System().TweenCapacity(), 8);
  EXPECT_EQ(System().SequenceCapacity(), 4);
  Transform& t = NewTransform();
  LogCapture log;
  // Four sequences of two tweens fill both pools to the last slot, so a limit off by one would log
  // a warning.
  for (int i = 0; i < 4; ++i) {
    TweenHandle seq = Tween::Sequence(_scene);
    seq.Append(Tween::Scale(t, 2.0f, 1.0f));
    seq.Append(Tween::Scale(t, 1.0f, 1.0f));
  }
  EXPECT_FALSE(log.Contains("capacity"));
  EXPECT_EQ(System().ActiveSequences(), 4);
  // Set after the reservations (the order objects and settings wake in is the scene's), the
  // authored capacity still adds to them.
  Tween::SetCapacity(_scene, 3, 2);
  // Only the authored part is replaced: 3 + 6 = 9 tweens and 2 + 3 = 5 sequences.
  EXPECT_EQ(System().TweenCapacity(), 9);
  EXPECT_EQ(System().SequenceCapacity(), 5);
  // Unloading drops the reserved 6 and 3 and keeps the latest authored values.
  _scene.Unload();
  EXPECT_EQ(System().TweenCapacity(), 3);
  EXPECT_EQ(System().SequenceCapacity(), 2);
}

TEST_F(TweenTest, StaleHandleDoesNotTouchTheTweenReusingItsSlot) {
  // With a single slot, the second tween has to take over the one the first has left.
  Tween::SetCapacity(_scene, 1, 1);
  Transform& t = NewTransform();
  TweenHandle first = Tween::Scale(t, 2.0f, 0.0f);
  Frames(1);
  TweenHandle second = Tween::Scale(t, 5.0f, 1.0f).SetEase(Ease::Linear);
  first.Kill();
  // If this reached the second tween, it would loop forever and be back at its start value after
  // four frames instead of resting on 5.
  first.SetLoops(-1);
  EXPECT_FALSE(first.IsActive());
  EXPECT_TRUE(second.IsActive());
  EXPECT_FALSE(first == second);
  Frames(4);
  EXPECT_EQ(t.LocalScale(), Vec3{5.0f});
  // A handle that was not given a tween accepts the same calls and answers with inactive and zero.
  TweenHandle none;
  none.Kill(true);
  EXPECT_FALSE(none.IsActive());
  EXPECT_EQ(none.Duration(), 0.0f);
}

TEST_F(TweenTest, PathPassesThroughEveryPointAndEndsOnTheLast) {
  Transform& t = NewTransform();
  const std::vector<Vec3> points{
      {0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.0f}, {4.0f, 0.0f, 3.0f}, {4.0f, 2.0f, 6.0f}};
  std::vector<Vec3> seen;
  // Four points make three segments. Over 0.75 seconds at linear ease each frame covers one
  // segment, so each update should land on a point.
  Tween::Path(t, points, 0.75f).SetEase(Ease::Linear).OnUpdate([&] {
    seen.push_back(t.Position());
  });
  Frames(3);
  ASSERT_EQ(seen.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(seen[i].x, points[i + 1].x, 1e-5f);
    EXPECT_NEAR(seen[i].y, points[i + 1].y, 1e-5f);
    EXPECT_NEAR(seen[i].z, points[i + 1].z, 1e-5f);
  }
  // The last point is compared exactly, the ones in between within rounding.
  EXPECT_EQ(seen[2], points.back());
}

TEST_F(TweenTest, LocalPathLoopsFromFirstPoint) {
  Transform& parent = NewTransform("parent");
  parent.SetPosition(Vec3{10.0f, 0.0f, 0.0f});
  GameObject& hint = _scene.CreateObject("hint", &parent);
  const Vec3 points[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}};
  TweenHandle h = Tween::Path(hint.GetTransform(), points, 0.5f, PathSpace::Local).SetLoops(-1);
  Frames(1);
  // Halfway in time, the default ease is at 0.75 of the path, which is midway along the second
  // segment. Both of its ends have x = 1, and the tolerance leaves room for a curve that bends
  // between them.
  EXPECT_NEAR(hint.GetTransform().LocalPosition().x, 1.0f, 0.3f);
  Frames(1);
  EXPECT_EQ(hint.GetTransform().LocalPosition(), Vec3{0.0f});  // lap 2 starts again
  // The points are in the parent's space, so local zero lies at the parent's x of 10.
  EXPECT_FLOAT_EQ(hint.GetTransform().Position().x, 10.0f);
  EXPECT_TRUE(h.IsActive());

  Transform& idle = NewTransform("idle");
  idle.SetPosition(Vec3{3.0f});
  // A path without points leaves the object where it is and still ends instead of staying active.
  TweenHandle empty = Tween::Path(idle, std::span<const Vec3>{}, 0.25f);
  Frames(1);
  EXPECT_EQ(idle.Position(), Vec3{3.0f});
  EXPECT_FALSE(empty.IsActive());
}

TEST_F(TweenTest, AppendRefusesTweensThatAlreadyPlayedOrLoopForever) {
  Transform& t = NewTransform();
  LogCapture log;
  TweenHandle played = Tween::Scale(t, 2.0f, 1.0f);
  // One frame is enough to count as played; the tween is then refused and the sequence stays
  // empty, with a duration of 0.
  Frames(1);
  TweenHandle seq = Tween::Sequence(_scene).Append(played);
  EXPECT_TRUE(log.Contains("Append of a tween"));
  EXPECT_FLOAT_EQ(seq.Duration(), 0.0f);
  TweenHandle endless = Tween::Scale(t, 1.0f, 0.5f).SetLoops(-1);
  seq.Append(endless);
  EXPECT_TRUE(log.Contains("endless loops refused"));
  // The tween itself is accepted and only its endless looping is dropped, so it adds a single lap
  // of 0.5 seconds.
  EXPECT_FLOAT_EQ(seq.Duration(), 0.5f);
  // Append on a handle that refers to a plain tween is reported in the log rather than carried
  // out.
  Tween::Float(_scene, 0.0f, 1.0f, 1.0f, [](float) {}).Append(played);
  EXPECT_TRUE(log.Contains("not a running sequence"));
}

TEST_F(TweenTest, PausedTweenHoldsThenResumes) {
  float value = 0.0f;
  TweenHandle h =
      Tween::Float(_scene, 0.0f, 1.0f, 1.0f, [&](float v) { value = v; }).SetEase(Ease::Linear);
  Frames(1);
  h.Pause();
  EXPECT_FALSE(h.IsPlaying());
  Frames(3);
  EXPECT_FLOAT_EQ(value, 0.25f);
  h.Play();
  Frames(1);
  // Paused frames do not count: the value goes on from 0.25 to 0.5 with no jump.
  EXPECT_FLOAT_EQ(value, 0.5f);
}

TEST_F(TweenTest, KillAllAndUnloadEndEverythingWithoutCallbacks) {
  Transform& t = NewTransform();
  int calls = 0;
  Tween::Move(t, Vec3{1.0f}, 1.0f).OnComplete([&] { ++calls; });
  Tween::Sequence(_scene).Append(Tween::Scale(t, 2.0f, 1.0f)).OnComplete([&] { ++calls; });
  Tween::KillAll(_scene);
  // The tween inside the sequence is ended along with the free one, and neither callback fires.
  EXPECT_EQ(System().ActiveTweens(), 0);
  EXPECT_EQ(System().ActiveSequences(), 0);

  Tween::Move(t, Vec3{1.0f}, 1.0f).OnComplete([&] { ++calls; });
  Tween::KillAll(_scene, true);
  // Just the completed move counts; the two tweens killed earlier added nothing.
  EXPECT_EQ(calls, 1);

  Tween::Move(t, Vec3{2.0f}, 1.0f).OnComplete([&] { ++calls; });
  _scene.Unload();
  EXPECT_EQ(System().ActiveTweens(), 0);
  // Longer than the tween's second, so a callback that survived the unload would show up in the
  // count.
  Frames(5);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace Engine
