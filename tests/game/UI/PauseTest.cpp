/*
 * Checks that pausing stops game time while the pause panel itself keeps animating, and that the
 * panel and the pause button follow the level's begin and finish. PauseScene puts a panel, an
 * input manager and a level beside a Clockwork, whose counters reveal any game time that passes.
 * Tests press the buttons by calling the click handlers, then step frames and compare.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/Animation/Animator.h"
#include "engine/Animation/AnimatorController.h"
#include "engine/Tween/Tween.h"
#include "game/General/LevelConditionController.h"
#include "game/Participants/Player/InputManager.h"
#include "game/UI/AnimatedAppearance.h"
#include "game/UI/PauseButton.h"
#include "game/UI/PausePanel.h"
#include "tests/game/UI/UiFixture.h"

namespace {

// Counts game time three ways: a wait in seconds, physics steps and a tween.
class Clockwork : public Engine::Component {
 public:
  int Ticks = 0;
  int Steps = 0;
  float Tweened = 0.0f;
  void Start() override {
    StartRoutine(Ticking());
    // Linear from 0 to 10 over 10 s, so the value equals the game seconds elapsed and can be
    // compared with frame counts directly.
    Engine::Tween::Float(GetScene(), 0.0f, 10.0f, 10.0f, [this](float v) {
      Tweened = v;
    }).SetEase(Engine::Ease::Linear);
  }
  void FixedUpdate() override { ++Steps; }

 private:
  // Never finishes by itself; at 0.02 s a frame it ticks about once in five frames.
  Engine::Routine Ticking() {
    for (;;) {
      co_await Engine::Seconds{0.1f};
      ++Ticks;
    }
  }
};

// A cycle of two resting states and two 0.2 s passages. Show acts only in Hidden and Hide only in
// Shown, while the passages end by exit time, without a trigger.
std::shared_ptr<Engine::AnimatorController> ShowHide() {
  auto c = std::make_shared<Engine::AnimatorController>();
  const int show = c->AddTrigger("Show");
  const int hide = c->AddTrigger("Hide");
  const int hidden = c->AddState(0, "Hidden", {"Hidden", 1.0f, true, {}});
  const int showing = c->AddState(0, "Showing", {"Showing", 0.2f, false, {}});
  const int shown = c->AddState(0, "Shown", {"Shown", 1.0f, true, {}});
  const int hiding = c->AddState(0, "Hiding", {"Hiding", 0.2f, false, {}});
  c->AddTransition(0, hidden, showing).If(show);
  c->AddTransition(0, showing, shown).ExitTime(1.0f);
  c->AddTransition(0, shown, hiding).If(hide);
  c->AddTransition(0, hiding, hidden).ExitTime(1.0f);
  return c;
}

struct PauseScene : GameTest::UiScene {
  General::LevelConditionController* Level = nullptr;
  Participants::Player::InputManager* Input = nullptr;
  UI::PausePanel* Panel = nullptr;
  UI::AnimatedAppearance* Look = nullptr;
  Engine::GameObject* Content = nullptr;
  Clockwork* Clock = nullptr;
  int Touches = 0;

  PauseScene() {
    Scene.BeginConstruction();
    Level = &Scene.CreateObject("Level").AddComponent<General::LevelConditionController>();
    Input = &Scene.CreateObject("Input").AddComponent<Participants::Player::InputManager>();
    Engine::GameObject& root = Scene.CreateObject("Pause");
    auto& animator = root.AddComponent<Engine::Animator>(ShowHide());
    // With scaled time the panel would freeze on the very pause it is meant to show.
    animator.SetUpdateMode(Engine::AnimatorUpdateMode::UnscaledTime);
    Content = &Scene.CreateObject("Content", &root.GetTransform());
    Look = &root.AddComponent<UI::AnimatedAppearance>();
    Look->SetContent(&Content->GetTransform());
    // Each entry gives a state's visibility at its start and end. The names must match the states
    // made in ShowHide.
    Look->SetStatePoses({{"Hidden", 0, 0}, {"Showing", 0, 1}, {"Shown", 1, 1}, {"Hiding", 1, 0}});
    Panel = &root.AddComponent<UI::PausePanel>();
    Panel->SetAnimator(&animator);
    Panel->SetInput(Input);
    Panel->SetLevel(Level);
    Clock = &Scene.CreateObject("Clock").AddComponent<Clockwork>();
    Scene.EndConstruction();
    Input->Touched.SubscribeFn([this](Engine::Vec2) { ++Touches; });
    Step();
  }
};

TEST(PausePanel, PausingStopsGameTimeAndResumingGoesOnFromThere) {
  PauseScene s;
  s.Step(25);
  const int ticks = s.Clock->Ticks;
  const int steps = s.Clock->Steps;
  const float tweened = s.Clock->Tweened;
  EXPECT_GT(ticks, 0);

  s.Panel->OnPauseClick();
  // One second of frames: running time would have added about ten ticks and fifty physics steps.
  s.Step(50);
  EXPECT_EQ(s.Clock->Ticks, ticks);
  EXPECT_EQ(s.Clock->Steps, steps);
  EXPECT_FLOAT_EQ(s.Clock->Tweened, tweened);
  EXPECT_FLOAT_EQ(s.Scene.GetTime().TimeScale(), 0.0f);

  s.Panel->OnResumeClick();
  s.Step(5);
  // Five frames are 0.1 s, which gives one more tick and one physics step a frame; time spent
  // paused is not made up for.
  EXPECT_EQ(s.Clock->Ticks, ticks + 1);
  EXPECT_EQ(s.Clock->Steps, steps + 5);
  EXPECT_NEAR(s.Clock->Tweened, tweened + 0.1f, 1e-4f);
}

TEST(PausePanel, TouchesAreIgnoredWhilePaused) {
  PauseScene s;
  s.Panel->OnPauseClick();
  s.Pointer(true, {100, 100});
  s.Pointer(false, {100, 100});
  EXPECT_EQ(s.Touches, 0);
  s.Panel->OnResumeClick();
  // The same touch counts once the panel is resumed, so the zero above came from the pause and not
  // from a dead input.
  s.Pointer(true, {100, 100});
  EXPECT_EQ(s.Touches, 1);
}

TEST(PausePanel, ThePanelAnimatesWhileTimeStandsStill) {
  PauseScene s;
  EXPECT_FALSE(s.Content->ActiveSelf());
  s.Panel->OnPauseClick();
  // 15 frames are 0.3 s, enough for the 0.2 s passage to finish.
  s.Step(15);
  EXPECT_TRUE(s.Content->ActiveSelf());
  EXPECT_FLOAT_EQ(s.Look->Visibility(), 1.0f);
  s.Panel->OnResumeClick();
  s.Step(15);
  EXPECT_FALSE(s.Content->ActiveSelf());
}

TEST(PausePanel, ASecondPauseLeavesNoTriggerToReopenThePanel) {
  PauseScene s;
  s.Panel->OnPauseClick();
  s.Panel->OnPauseClick();
  s.Step(15);
  s.Panel->OnResumeClick();
  s.Panel->OnResumeClick();
  // 0.8 s leaves room to hide and, if a Show trigger were still pending, to open again, which the
  // check below would catch.
  s.Step(40);
  EXPECT_FALSE(s.Content->ActiveSelf());
  EXPECT_FLOAT_EQ(s.Scene.GetTime().TimeScale(), 1.0f);
}

TEST(PausePanel, ALevelLoadedWhilePausedStartsWithTimeRunning) {
  Engine::Scene scene;
  // The panel is built without animator, input or level, so pausing has to work with none of them
  // set.
  scene.SetBuilder(
      [](Engine::Scene& s) { s.CreateObject("Pause").AddComponent<UI::PausePanel>(); });
  scene.Load();
  scene.FindComponent<UI::PausePanel>()->OnPauseClick();
  // Without a stopped clock here, the check after the reload would prove nothing.
  ASSERT_FLOAT_EQ(scene.GetTime().TimeScale(), 0.0f);
  scene.RequestReload();
  // The requested reload is carried out within this frame. It builds a new panel, so the panel is
  // looked up again below.
  scene.Frame(0.02);
  EXPECT_FLOAT_EQ(scene.GetTime().TimeScale(), 1.0f);
  EXPECT_FALSE(scene.FindComponent<UI::PausePanel>()->IsPaused());
}

TEST(PausePanel, LosingFocusPausesOnlyDuringPlay) {
  PauseScene s;
  // The level has not begun, so there is no play to pause.
  s.Panel->OnApplicationFocus(false);
  EXPECT_FALSE(s.Panel->IsPaused());
  s.Level->Begin();
  s.Panel->OnApplicationFocus(false);
  EXPECT_TRUE(s.Panel->IsPaused());
  // Getting the focus back does not resume; the player has to do that.
  s.Panel->OnApplicationFocus(true);
  EXPECT_TRUE(s.Panel->IsPaused());
  // Resumed first, so that the last check sees a pause only if losing focus after the finish
  // caused one.
  s.Panel->OnResumeClick();
  s.Level->Finished.Raise(true, 1);
  s.Panel->OnApplicationFocus(false);
  EXPECT_FALSE(s.Panel->IsPaused());
}

TEST(PauseButton, ShowsWhenTheLevelBeginsAndHidesWhenItFinishes) {
  GameTest::UiScene ui;
  ui.Scene.BeginConstruction();
  auto& level = ui.Scene.CreateObject("Level").AddComponent<General::LevelConditionController>();
  Engine::GameObject& root = ui.Scene.CreateObject("PauseButton");
  // Uses the same controller as the panel but keeps the default update mode, as time is not
  // stopped in this test.
  auto& animator = root.AddComponent<Engine::Animator>(ShowHide());
  Engine::GameObject& content = ui.Scene.CreateObject("Face", &root.GetTransform());
  auto& look = root.AddComponent<UI::AnimatedAppearance>();
  look.SetContent(&content.GetTransform());
  look.SetStatePoses({{"Hidden", 0, 0}, {"Showing", 0, 1}, {"Shown", 1, 1}, {"Hiding", 1, 0}});
  auto& button = root.AddComponent<UI::PauseButton>();
  button.SetAnimator(&animator);
  button.SetLevel(&level);
  ui.Scene.EndConstruction();
  ui.Step(5);
  EXPECT_FALSE(content.ActiveSelf());
  level.Begin();
  ui.Step(15);
  EXPECT_TRUE(content.ActiveSelf());
  // Raised as a loss in second place: the button hides whatever the result, not only after a win.
  level.Finished.Raise(false, 2);
  ui.Step(15);
  EXPECT_FALSE(content.ActiveSelf());
}

}  // namespace
