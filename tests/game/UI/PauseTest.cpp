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
  int ticks = 0;
  int steps = 0;
  float tweened = 0.0f;
  void Start() override {
    StartRoutine(Ticking());
    Engine::Tween::Float(GetScene(), 0.0f, 10.0f, 10.0f, [this](float v) {
      tweened = v;
    }).SetEase(Engine::Ease::Linear);
  }
  void FixedUpdate() override { ++steps; }

 private:
  Engine::Routine Ticking() {
    for (;;) {
      co_await Engine::Seconds{0.1f};
      ++ticks;
    }
  }
};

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
  General::LevelConditionController* level = nullptr;
  Participants::Player::InputManager* input = nullptr;
  UI::PausePanel* panel = nullptr;
  UI::AnimatedAppearance* look = nullptr;
  Engine::GameObject* content = nullptr;
  Clockwork* clock = nullptr;
  int touches = 0;

  PauseScene() {
    scene.BeginConstruction();
    level = &scene.CreateObject("Level").AddComponent<General::LevelConditionController>();
    input = &scene.CreateObject("Input").AddComponent<Participants::Player::InputManager>();
    Engine::GameObject& root = scene.CreateObject("Pause");
    auto& animator = root.AddComponent<Engine::Animator>(ShowHide());
    animator.SetUpdateMode(Engine::AnimatorUpdateMode::UnscaledTime);
    content = &scene.CreateObject("Content", &root.GetTransform());
    look = &root.AddComponent<UI::AnimatedAppearance>();
    look->SetContent(&content->GetTransform());
    look->SetStatePoses({{"Hidden", 0, 0}, {"Showing", 0, 1}, {"Shown", 1, 1}, {"Hiding", 1, 0}});
    panel = &root.AddComponent<UI::PausePanel>();
    panel->SetAnimator(&animator);
    panel->SetInput(input);
    panel->SetLevel(level);
    clock = &scene.CreateObject("Clock").AddComponent<Clockwork>();
    scene.EndConstruction();
    input->Touched.SubscribeFn([this](Engine::Vec2) { ++touches; });
    Step();
  }
};

TEST(PausePanel, PausingStopsGameTimeAndResumingGoesOnFromThere) {
  PauseScene s;
  s.Step(25);
  const int ticks = s.clock->ticks;
  const int steps = s.clock->steps;
  const float tweened = s.clock->tweened;
  EXPECT_GT(ticks, 0);

  s.panel->OnPauseClick();
  s.Step(50);
  EXPECT_EQ(s.clock->ticks, ticks);
  EXPECT_EQ(s.clock->steps, steps);
  EXPECT_FLOAT_EQ(s.clock->tweened, tweened);
  EXPECT_FLOAT_EQ(s.scene.GetTime().TimeScale(), 0.0f);

  s.panel->OnResumeClick();
  s.Step(5);
  EXPECT_EQ(s.clock->ticks, ticks + 1);
  EXPECT_EQ(s.clock->steps, steps + 5);
  EXPECT_NEAR(s.clock->tweened, tweened + 0.1f, 1e-4f);
}

TEST(PausePanel, TouchesAreIgnoredWhilePaused) {
  PauseScene s;
  s.panel->OnPauseClick();
  s.Pointer(true, {100, 100});
  s.Pointer(false, {100, 100});
  EXPECT_EQ(s.touches, 0);
  s.panel->OnResumeClick();
  s.Pointer(true, {100, 100});
  EXPECT_EQ(s.touches, 1);
}

TEST(PausePanel, ThePanelAnimatesWhileTimeStandsStill) {
  PauseScene s;
  EXPECT_FALSE(s.content->ActiveSelf());
  s.panel->OnPauseClick();
  s.Step(15);
  EXPECT_TRUE(s.content->ActiveSelf());
  EXPECT_FLOAT_EQ(s.look->Visibility(), 1.0f);
  s.panel->OnResumeClick();
  s.Step(15);
  EXPECT_FALSE(s.content->ActiveSelf());
}

TEST(PausePanel, ASecondPauseLeavesNoTriggerToReopenThePanel) {
  PauseScene s;
  s.panel->OnPauseClick();
  s.panel->OnPauseClick();
  s.Step(15);
  s.panel->OnResumeClick();
  s.panel->OnResumeClick();
  s.Step(40);
  EXPECT_FALSE(s.content->ActiveSelf());
  EXPECT_FLOAT_EQ(s.scene.GetTime().TimeScale(), 1.0f);
}

TEST(PausePanel, ALevelLoadedWhilePausedStartsWithTimeRunning) {
  Engine::Scene scene;
  scene.SetBuilder(
      [](Engine::Scene& s) { s.CreateObject("Pause").AddComponent<UI::PausePanel>(); });
  scene.Load();
  scene.FindComponent<UI::PausePanel>()->OnPauseClick();
  ASSERT_FLOAT_EQ(scene.GetTime().TimeScale(), 0.0f);
  scene.RequestReload();
  scene.Frame(0.02);
  EXPECT_FLOAT_EQ(scene.GetTime().TimeScale(), 1.0f);
  EXPECT_FALSE(scene.FindComponent<UI::PausePanel>()->IsPaused());
}

TEST(PausePanel, LosingFocusPausesOnlyDuringPlay) {
  PauseScene s;
  s.panel->OnApplicationFocus(false);
  EXPECT_FALSE(s.panel->IsPaused());
  s.level->Begin();
  s.panel->OnApplicationFocus(false);
  EXPECT_TRUE(s.panel->IsPaused());
  s.panel->OnApplicationFocus(true);
  EXPECT_TRUE(s.panel->IsPaused());
  s.panel->OnResumeClick();
  s.level->Finished.Raise(true, 1);
  s.panel->OnApplicationFocus(false);
  EXPECT_FALSE(s.panel->IsPaused());
}

TEST(PauseButton, ShowsWhenTheLevelBeginsAndHidesWhenItFinishes) {
  GameTest::UiScene ui;
  ui.scene.BeginConstruction();
  auto& level = ui.scene.CreateObject("Level").AddComponent<General::LevelConditionController>();
  Engine::GameObject& root = ui.scene.CreateObject("PauseButton");
  auto& animator = root.AddComponent<Engine::Animator>(ShowHide());
  Engine::GameObject& content = ui.scene.CreateObject("Face", &root.GetTransform());
  auto& look = root.AddComponent<UI::AnimatedAppearance>();
  look.SetContent(&content.GetTransform());
  look.SetStatePoses({{"Hidden", 0, 0}, {"Showing", 0, 1}, {"Shown", 1, 1}, {"Hiding", 1, 0}});
  auto& button = root.AddComponent<UI::PauseButton>();
  button.SetAnimator(&animator);
  button.SetLevel(&level);
  ui.scene.EndConstruction();
  ui.Step(5);
  EXPECT_FALSE(content.ActiveSelf());
  level.Begin();
  ui.Step(15);
  EXPECT_TRUE(content.ActiveSelf());
  level.Finished.Raise(false, 2);
  ui.Step(15);
  EXPECT_FALSE(content.ActiveSelf());
}

}  // namespace
