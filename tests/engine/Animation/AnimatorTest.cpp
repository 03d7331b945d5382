/*
 * These tests drive an animator by stepping a real scene in fixed slices of time and then reading
 * its state and the event names that reached a recording component. The fixture builds one
 * two-layer controller whose parameter and state handles are kept in members, so a test calls
 * MakeController, then Spawn, sets parameters and runs Frames. Parameters set between frames take
 * effect in the next frame, where transitions are chosen, clip time moves on and passed events are
 * sent to the receiver on the same object. Tests that need another graph build their own
 * controller and pass it to Spawn. The last test covers the simpler single-clip player with the
 * same receiver.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Animation/AnimationSystem.h"
#include "engine/Animation/Animator.h"
#include "engine/Animation/ClipPlayer.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"

namespace Engine {
namespace {

// A quarter second has an exact binary form, so sums such as 0.25 + 0.25 + 0.25 reach 0.75 without
// rounding and events placed on a frame boundary are hit exactly. Four frames make one lap of a
// one-second clip.
constexpr float kFrame = 0.25f;

// Stands in for the game's components that animation events call by name.
class Receiver : public Component {
 public:
  // Records the name before acting on it, so the call that switches the animator off is itself in
  // the list. Returning true for any name reports the message as handled. The name arrives as a
  // view, and emplace_back makes the string that outlives the call.
  bool HandleMessage(std::string_view name) override {
    Calls.emplace_back(name);
    if (name == DisableOn) GetComponent<Animator>()->SetEnabled(false);
    return true;
  }
  std::vector<std::string> Calls;
  // Name of the event on which the handler disables the Animator of its own object. It has to be
  // set before the frame that sends that event.
  std::string DisableOn;
};

class AnimatorTest : public ::testing::Test {
 protected:
  // The console switch is static and so shared by the whole process; the destructor turns it back
  // on so that later tests are not silenced.
  AnimatorTest() { Log::SetConsoleEnabled(false); }
  ~AnimatorTest() override { Log::SetConsoleEnabled(true); }

  // Idle (loop, 1 s) <-> Run (loop, 1 s, footsteps at 0.25 and 0.75) on "IsMoving";
  // any state -> Finish (once, 2 s) on "Finish 1"; layer 1: Empty <-> Attack (1 s, event at the
  // end, exit time 1 back to Empty).
  std::shared_ptr<AnimatorController> MakeController() {
    // Must run before a test reads the handle members, which hold 0 until then. Each call builds a
    // separate controller and overwrites the handles.
    auto c = std::make_shared<AnimatorController>();
    _moving = c->AddBool("IsMoving");
    _finish = c->AddTrigger("Finish 1");
    _attack = c->AddTrigger("Attack");
    _idle = c->AddState(0, "Idle", {"Idle", 1.0f, true, {}});
    // The two events are listed later one first, so the tests that expect left before right also
    // show that events go out by time and not by list order. Event times are fractions of the
    // clip, not seconds.
    _run = c->AddState(
        0, "Run", {"Run", 1.0f, true, {{"SetRightFootprint", 0.75f}, {"SetLeftFootprint", 0.25f}}});
    _finishState = c->AddState(0, "Finish", {"Dance", 2.0f, false, {{"OnShowed", 1.0f}}});
    c->AddTransition(0, _idle, _run).If(_moving);
    c->AddTransition(0, _run, _idle).IfNot(_moving);
    // A transition from any state can be taken from Idle or Run alike. Its condition is a trigger,
    // which is used up when the transition is taken.
    c->AddTransition(0, AnimatorTransition::kAnyState, _finishState).If(_finish);
    const int layer = c->AddLayer("Attack");
    // The first state added to a layer is the one it starts in, so the second layer rests in this
    // zero-length clip until the trigger arrives.
    const int empty = c->AddState(layer, "Empty", {"Empty", 0.0f, false, {}});
    const int hit = c->AddState(layer, "Attack", {"Attack", 1.0f, false, {{"OnAttacked", 1.0f}}});
    c->AddTransition(layer, empty, hit).If(_attack);
    // No parameter guards the way back: reaching the end of the clip is enough, so the layer
    // returns to rest by itself.
    c->AddTransition(layer, hit, empty).ExitTime(1.0f);
    EXPECT_TRUE(c->Validate().empty());
    return c;
  }

  // Puts the receiver and the animator on one object, because events go to the components beside
  // the animator. The scene owns both; the returned reference and _receiver are good until the
  // object is destroyed. A second call would redirect _receiver to the newer object.
  Animator& Spawn(std::shared_ptr<const AnimatorController> controller) {
    GameObject& go = _scene.CreateObject("model");
    _receiver = &go.AddComponent<Receiver>();
    return go.AddComponent<Animator>(std::move(controller));
  }

  // Runs n whole scene frames of dt seconds. A dt above the clock's maximum delta time is cut
  // down, so tests with long frames raise that limit first.
  void Frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) _scene.Frame(dt);
  }

  Scene _scene;
  Receiver* _receiver = nullptr;
  int _moving = 0, _finish = 0, _attack = 0;
  int _idle = 0, _run = 0, _finishState = 0;
};

TEST(AnimatorHashTest, StableAndDistinct) {
  // Hashing a literal and a std::string of the same text must agree, since parameters are set by
  // name in some places and by stored hash in others.
  EXPECT_EQ(Animator::StringToHash("IsMoving"), Animator::StringToHash(std::string("IsMoving")));
  const char* names[] = {"IsMoving",  "Finish 1", "Finish 2",   "Finish 3", "Finish 4",
                         "IsStunned", "Attack",   "TargetSeen", "Show",     "Hide"};
  // Compares every name with every other in both directions. Two names with equal hashes would
  // share one parameter slot, so a collision here would let one parameter drive another.
  for (const char* a : names)
    for (const char* b : names)
      if (std::string(a) != b) {
        EXPECT_NE(Animator::StringToHash(a), Animator::StringToHash(b)) << a << " / " << b;
      }
}

TEST(AnimatorControllerTest, MisuseThrowsAndValidateNamesProblems) {
  AnimatorController c;
  c.AddBool("Show");
  // A name belongs to one parameter type: declaring it again as a trigger throws, while declaring
  // it again as a bool is accepted and returns the same hash.
  EXPECT_THROW(c.AddTrigger("Show"), std::invalid_argument);
  EXPECT_EQ(c.AddBool("Show"), Animator::StringToHash("Show"));
  // Layer 3 does not exist in a fresh controller, a second state named "A" in one layer is a
  // duplicate, and 5 is past the layer's single state. These throw at the call, unlike the
  // problems below, which are left for Validate.
  EXPECT_THROW(c.AddState(3, "X", {}), std::invalid_argument);
  const int a = c.AddState(0, "A", {});
  EXPECT_THROW(c.AddState(0, "A", {}), std::invalid_argument);
  EXPECT_THROW(c.AddTransition(0, a, 5), std::invalid_argument);
  const int hide = c.AddTrigger("Hide");
  // Three problems are planted: a negated condition on a trigger, a condition on a parameter that
  // was not declared, and a layer without states. Building them does not throw; Validate returns
  // one entry for each.
  c.AddTransition(0, AnimatorTransition::kAnyState, a)
      .IfNot(hide)
      .If(Animator::StringToHash("Nope"));
  c.AddLayer("Empty");
  EXPECT_EQ(c.Validate().size(), 3u);
}

TEST_F(AnimatorTest, EventFiresOnceAtItsTimeAndOncePerLap) {
  Animator& animator = Spawn(MakeController());
  // Without this the transition from Run to Idle would have its condition met and the state under
  // test would be left. Other tests that play Run set it for the same reason.
  animator.SetBool(_moving, true);
  animator.Play("Run");
  Frames(1);  // 0 -> 0.25: the left foot at exactly 0.25 counts
  EXPECT_EQ(_receiver->Calls, std::vector<std::string>{"SetLeftFootprint"});
  Frames(2);
  EXPECT_EQ(_receiver->Calls, (std::vector<std::string>{"SetLeftFootprint", "SetRightFootprint"}));
  // Time goes from 0.75 to 1.75, passing 1.25 and 1.75, so two more events make four. The
  // normalized time keeps the whole laps: 1.75 is one finished lap plus three quarters.
  Frames(4);  // one more lap
  EXPECT_EQ(_receiver->Calls.size(), 4u);
  EXPECT_EQ(animator.GetCurrentStateInfo(0).LoopCount, 1);
  EXPECT_FLOAT_EQ(animator.GetCurrentStateInfo(0).NormalizedTime, 1.75f);
}

TEST_F(AnimatorTest, LongFrameFiresEveryPassedEventInOrder) {
  Animator& animator = Spawn(MakeController());
  animator.SetBool(_moving, true);
  animator.Play("Run");
  // The limit must be raised before the frame runs, or the 2.5 s step would be cut and fewer laps
  // would pass. With the full step the events fall at 0.25, 0.75, 1.25, 1.75 and 2.25, which gives
  // the five calls in time order.
  _scene.GetTime().SetMaximumDeltaTime(5.0f);
  Frames(1, 2.5f);  // two and a half laps
  EXPECT_EQ(_receiver->Calls,
            (std::vector<std::string>{"SetLeftFootprint", "SetRightFootprint", "SetLeftFootprint",
                                      "SetRightFootprint", "SetLeftFootprint"}));
}

TEST_F(AnimatorTest, EventAtStartFiresOnEntryOnly) {
  auto c = std::make_shared<AnimatorController>();
  c->AddState(0, "Land", {"Land", 1.0f, true, {{"OnRaged", 0.0f}}});
  Animator& animator = Spawn(c);
  animator.SetSpeed(0.0f);  // holds the first pose while falling
  // At speed 0 the clip stays at time 0 for three frames. The event at 0 belongs to entering the
  // state, so it is sent once and not again for each frame spent standing on it.
  Frames(3);
  EXPECT_EQ(_receiver->Calls, std::vector<std::string>{"OnRaged"});
  animator.SetSpeed(1.0f);
  // Three frames reach 0.75, still inside the first lap. The fourth reaches 1.0, which counts as
  // the start of the next lap and sends the event again.
  Frames(3);
  EXPECT_EQ(_receiver->Calls.size(), 1u);
  Frames(1);  // the second lap begins
  EXPECT_EQ(_receiver->Calls.size(), 2u);
}

TEST_F(AnimatorTest, BoolTransitionsBothWays) {
  Animator& animator = Spawn(MakeController());
  Frames(1);
  EXPECT_TRUE(animator.GetCurrentStateInfo(0).IsName("Idle"));
  // Set by name and read back by hash, which shows that both forms address the same parameter.
  animator.SetBool("IsMoving", true);
  EXPECT_TRUE(animator.GetBool(_moving));
  Frames(1);
  EXPECT_EQ(animator.GetCurrentStateInfo(0).StateIndex, _run);
  // The frame that takes an instant transition leaves the new state at time 0; its clip first
  // moves in the following frame. The frame counts in the other tests include this entry frame.
  EXPECT_EQ(animator.GetCurrentStateInfo(0).NormalizedTime, 0.0f);
  animator.SetBool(_moving, false);
  Frames(1);
  EXPECT_EQ(animator.GetCurrentStateInfo(0).NameHash, Animator::StringToHash("Idle"));
}

TEST_F(AnimatorTest, TriggersAreConsumedByTheTransitionThatUsesThem) {
  Animator& animator = Spawn(MakeController());
  animator.SetTrigger("Finish 1");
  animator.SetTrigger("Attack");
  animator.SetLayerWeight(1, 1.0f);
  // Both layers react in the same frame, each using up its own trigger. The any-state transition
  // on layer 0 does not get in the way of the one on layer 1.
  Frames(1);
  EXPECT_EQ(animator.GetCurrentStateInfo(0).StateIndex, _finishState);
  EXPECT_TRUE(animator.GetCurrentStateInfo(1).IsName("Attack"));
  EXPECT_FALSE(animator.IsTriggerSet(_finish));
  EXPECT_FALSE(animator.IsTriggerSet(_attack));
  Frames(4);  // any-state does not restart its own destination
  EXPECT_EQ(animator.GetCurrentStateInfo(0).StateIndex, _finishState);

  // A trigger with no transition to take stays set until reset.
  animator.SetTrigger(_finish);
  // The only transition that uses this trigger leads to the state already playing, so it is not
  // taken and the trigger is not consumed. It would wait for a state change unless reset, as is
  // done below.
  Frames(2);
  EXPECT_TRUE(animator.IsTriggerSet(_finish));
  animator.ResetTrigger("Finish 1");
  EXPECT_FALSE(animator.IsTriggerSet(_finish));
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheClip) {
  Animator& animator = Spawn(MakeController());
  animator.SetLayerWeight(1, 1.0f);
  animator.SetTrigger(_attack);
  // This frame enters Attack at time 0. Three more bring it to 0.75, short of both the exit time
  // and the event; the next reaches 1.0, where the event is sent and the layer also returns to
  // Empty in the same frame.
  Frames(1);
  ASSERT_TRUE(animator.GetCurrentStateInfo(1).IsName("Attack"));
  Frames(3);
  EXPECT_TRUE(animator.GetCurrentStateInfo(1).IsName("Attack"));
  EXPECT_TRUE(_receiver->Calls.empty());
  Frames(1);
  EXPECT_TRUE(animator.GetCurrentStateInfo(1).IsName("Empty"));
  EXPECT_EQ(_receiver->Calls, std::vector<std::string>{"OnAttacked"});
}

TEST_F(AnimatorTest, ExitTimeBelowOneOnALoopIsMetAtThatPointOfEachLap) {
  auto c = std::make_shared<AnimatorController>();
  const int go = c->AddBool("Go");
  const int a = c->AddState(0, "A", {"A", 1.0f, true, {}});
  const int b = c->AddState(0, "B", {"B", 1.0f, true, {}});
  // Both the bool and the exit time must hold in the same frame. On a looping clip an exit time
  // below one is a point passed once per lap, not a threshold that stays met afterwards.
  c->AddTransition(0, a, b).If(go).ExitTime(0.5f);
  Animator& animator = Spawn(c);
  Frames(3);  // 0.75: past the lap point with the condition false
  animator.SetBool(go, true);
  // These frames move from 0.75 to 1.25. Although 1.25 is beyond 0.5 and the condition is true, no
  // lap point lies in between, so A goes on until 1.5.
  Frames(2);
  EXPECT_TRUE(animator.GetCurrentStateInfo(0).IsName("A"));
  Frames(1);  // 1.5: the next lap point
  EXPECT_TRUE(animator.GetCurrentStateInfo(0).IsName("B"));
}

TEST_F(AnimatorTest, LayerOfWeightZeroSendsNoEvents) {
  Animator& animator = Spawn(MakeController());
  // The weight of the second layer is left at its starting value of zero. One frame enters Attack
  // and four play it to the end, so the silence comes from the weight and not from a clip that did
  // not run.
  animator.SetTrigger(_attack);
  Frames(5);
  EXPECT_TRUE(_receiver->Calls.empty());
  EXPECT_TRUE(animator.GetCurrentStateInfo(1).IsName("Empty"));  // it still played through

  // The base layer keeps weight 1 whatever is asked of it. Other layers are clamped to the range 0
  // to 1, so 7 becomes 1 and -1 becomes 0.
  animator.SetLayerWeight(0, 0.0f);
  animator.SetLayerWeight(1, 7.0f);
  EXPECT_EQ(animator.GetLayerWeight(0), 1.0f);
  EXPECT_EQ(animator.GetLayerWeight(1), 1.0f);
  animator.SetLayerWeight(1, -1.0f);
  EXPECT_EQ(animator.GetLayerWeight(1), 0.0f);
  LogCapture log;
  // An index past the last layer is logged and otherwise ignored; it does not throw.
  animator.SetLayerWeight(4, 1.0f);
  EXPECT_TRUE(log.Contains("no layer 4"));
}

TEST_F(AnimatorTest, SpeedScalesTimeAndDisabledAnimatorStandsStill) {
  Animator& animator = Spawn(MakeController());
  animator.SetBool(_moving, true);
  animator.Play("Run");
  animator.SetSpeed(2.0f);
  // One frame of 0.25 s at double speed covers 0.5 of the clip and so passes the left foot at 0.25
  // but not the right one at 0.75.
  Frames(1);
  EXPECT_FLOAT_EQ(animator.GetCurrentStateInfo(0).NormalizedTime, 0.5f);
  EXPECT_EQ(_receiver->Calls.size(), 1u);

  animator.SetEnabled(false);
  Frames(8);
  EXPECT_FLOAT_EQ(animator.GetCurrentStateInfo(0).NormalizedTime, 0.5f);
  EXPECT_EQ(_receiver->Calls.size(), 1u);
  animator.SetEnabled(true);  // starts over from the default state, parameters kept
  // The restart happens inside SetEnabled, since no frame has run in between. The bool is still
  // true, so a further frame would be free to leave Idle again.
  EXPECT_TRUE(animator.GetCurrentStateInfo(0).IsName("Idle"));
  // Negative speed is raised to 0, so a clip can be held still but not played backwards.
  animator.SetSpeed(-3.0f);
  EXPECT_EQ(animator.Speed(), 0.0f);
}

TEST_F(AnimatorTest, UnscaledAnimatorPlaysWhilePaused) {
  auto c = std::make_shared<AnimatorController>();
  const int show = c->AddTrigger("Show");
  const int hidden = c->AddState(0, "Hidden", {"Hidden", 0.0f, false, {}});
  const int shown = c->AddState(0, "Shown", {"Show", 0.5f, false, {{"OnShowed", 1.0f}}});
  c->AddTransition(0, hidden, shown).If(show);
  Animator& panel = Spawn(c);
  panel.SetUpdateMode(AnimatorUpdateMode::UnscaledTime);
  // With a time scale of 0 scaled time stands still, so progress in the next frames must come from
  // unscaled time.
  _scene.GetTime().SetTimeScale(0.0f);
  panel.SetTrigger("Show");
  // The first frame takes the transition, the next two play 0.25 s each and finish the half-second
  // clip, whose event sits at its end.
  Frames(3);
  EXPECT_EQ(_receiver->Calls, std::vector<std::string>{"OnShowed"});
  panel.SetUpdateMode(AnimatorUpdateMode::Normal);
  // Playing the state that is already current starts it again from 0. In normal mode the three
  // frames then add no time, so it stays there.
  panel.Play("Shown");
  Frames(3);
  EXPECT_FLOAT_EQ(panel.GetCurrentStateInfo(0).NormalizedTime, 0.0f);
}

TEST_F(AnimatorTest, HandlerThatDisablesTheAnimatorDropsTheRest) {
  Animator& animator = Spawn(MakeController());
  animator.SetBool(_moving, true);
  animator.Play("Run");
  // The 1.0 s frame passes both footsteps. The left one comes first and its handler disables the
  // animator, so the right one, though already passed in the same step, must not be sent.
  _receiver->DisableOn = "SetLeftFootprint";
  _scene.GetTime().SetMaximumDeltaTime(5.0f);
  Frames(1, 1.0f);
  EXPECT_EQ(_receiver->Calls, std::vector<std::string>{"SetLeftFootprint"});
  EXPECT_FALSE(animator.Enabled());
}

TEST_F(AnimatorTest, CrossFadeAdvancesBothStatesThenSwitches) {
  auto c = std::make_shared<AnimatorController>();
  const int go = c->AddBool("Go");
  const int a = c->AddState(0, "A", {"A", 1.0f, true, {}});
  const int b = c->AddState(0, "B", {"B", 1.0f, true, {{"InB", 0.25f}}});
  c->AddTransition(0, a, b).If(go).Duration(0.5f);
  Animator& animator = Spawn(c);
  animator.SetBool(go, true);
  // Starts the fade: A is still the current state and B is the next one, at time 0.
  Frames(1);
  EXPECT_TRUE(animator.IsInTransition(0));
  EXPECT_TRUE(animator.GetNextStateInfo(0).IsName("B"));
  // B moves during the fade and its events are sent, although it is not yet current. The progress
  // is 0.25 s of 0.5 s, that is 0.5.
  Frames(1);
  EXPECT_FLOAT_EQ(animator.TransitionProgress(0), 0.5f);
  EXPECT_EQ(_receiver->Calls, std::vector<std::string>{"InB"});
  // The fade reaches its full length and B becomes current. It keeps the 0.5 it gained as the next
  // state and does not restart.
  Frames(1);
  EXPECT_FALSE(animator.IsInTransition(0));
  EXPECT_TRUE(animator.GetCurrentStateInfo(0).IsName("B"));
  EXPECT_FLOAT_EQ(animator.GetCurrentStateInfo(0).NormalizedTime, 0.5f);
}

TEST_F(AnimatorTest, UnknownParameterIsLoggedAndIgnored) {
  Animator& animator = Spawn(MakeController());
  // Opened after Spawn, so the count covers the two bad setters alone. A parameter of the wrong
  // type is treated like a missing one, and reading either gives false.
  LogCapture log;
  animator.SetBool("Missing", true);
  animator.SetTrigger("IsMoving");  // a bool, not a trigger
  EXPECT_EQ(log.Count("has no"), 2u);
  EXPECT_FALSE(animator.GetBool("Missing"));
  EXPECT_FALSE(animator.IsTriggerSet(_moving));
}

TEST_F(AnimatorTest, DestroyedAnimatorLeavesTheSystem) {
  Spawn(MakeController());
  AnimationSystem& system = _scene.System<AnimationSystem>();
  EXPECT_EQ(system.Count(), 1u);
  // Destruction waits for the end of the frame, hence the step before the second count. After that
  // step _receiver refers to a destroyed component and must not be used.
  _scene.Destroy(_receiver->GetGameObject());
  Frames(1);
  EXPECT_EQ(system.Count(), 0u);
}

TEST_F(AnimatorTest, LegacyPlayerPlaysItsClipOnceWithEvents) {
  GameObject& go = _scene.CreateObject("bar");
  auto& events = go.AddComponent<Receiver>();
  auto& player = go.AddComponent<ClipPlayer>(
      AnimationClip{"Show", 0.5f, false, {{"Mid", 0.5f}, {"End", 1.0f}}}, false);
  // The trailing false keeps the player from starting by itself, so four frames pass without
  // events. The spinner further down omits that argument and is playing at once.
  Frames(4);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_TRUE(events.Calls.empty());
  player.Play();
  // A quarter second is half of this clip, so Mid is sent at its fraction 0.5. The next frame
  // sends End and stops; the remaining two change nothing and the time stays at 1.0.
  Frames(1);
  EXPECT_EQ(events.Calls, std::vector<std::string>{"Mid"});
  Frames(3);
  EXPECT_EQ(events.Calls, (std::vector<std::string>{"Mid", "End"}));
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.NormalizedTime(), 1.0f);

  GameObject& looped = _scene.CreateObject("spinner");
  auto& loopEvents = looped.AddComponent<Receiver>();
  auto& spinner =
      looped.AddComponent<ClipPlayer>(AnimationClip{"Spin", 0.5f, true, {{"Tick", 0.0f}}});
  EXPECT_TRUE(spinner.IsPlaying());
  Frames(4);  // laps start at 0, 0.5, 1.0 (the last one reached at the end of frame 4)
  EXPECT_EQ(loopEvents.Calls.size(), 3u);
}

}  // namespace
}  // namespace Engine
