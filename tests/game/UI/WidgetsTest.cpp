/*
 * Drives the start screen, the button, the level counter and the safe area in small canvas scenes
 * and checks what a player would see or trigger. The pointer tests put a widget on a Box and step
 * one frame before any input. Each Pointer call then sets the pointer and runs a frame itself, so
 * a click takes two calls, held and then released.
 */
#include <gtest/gtest.h>

#include "engine/UI/Text.h"
#include "game/General/LevelConditionController.h"
#include "game/UI/CustomButton.h"
#include "game/UI/LevelCounter.h"
#include "game/UI/SafeArea.h"
#include "game/UI/Start/StartMenu.h"
#include "tests/game/UI/UiFixture.h"

namespace {

using GameTest::UiScene;

// The box covers the whole 1080 x 1920 screen, so both presses fall within its area. The second
// finds the screen already gone and must not raise Begun again.
TEST(StartMenu, TheFirstPressBeginsTheLevelOnceAndTheScreenStaysGone) {
  UiScene ui;
  auto& screen = ui.Box("Start", {540, 960}, {1080, 1920});
  auto& menu = screen.GetGameObject().AddComponent<UI::Start::StartMenu>();
  auto& level = ui.Scene.CreateObject("Level").AddComponent<General::LevelConditionController>();
  int begun = 0;
  level.Begun.SubscribeFn([&] { ++begun; });
  menu.Clicked.Subscribe(&level, &General::LevelConditionController::Begin);
  ui.Step();

  ui.Pointer(true, {300, 400});
  ui.Pointer(false, {300, 400});
  ui.Pointer(true, {700, 1200});
  ui.Pointer(false, {700, 1200});
  EXPECT_EQ(begun, 1);
  EXPECT_FALSE(screen.GetGameObject().ActiveSelf());
}

// The button spans x 400 to 600 and y 450 to 550, so a release at (510, 505) is still on it and
// one at (900, 900) is off it.
struct PressCase {
  const char* Name;
  bool WithClickedSprite;
  Engine::Vec2 ReleaseAt;
  int Clicks;
};

class CustomButtonPress : public testing::TestWithParam<PressCase> {};

TEST_P(CustomButtonPress, SinksWhileHeldAndRisesOnRelease) {
  const PressCase& c = GetParam();
  UiScene ui;
  auto& image = ui.Box("Button", {500, 500}, {200, 100});
  image.SetSprite(Engine::Sprite("ButtonUp"));
  auto& button = image.GetGameObject().AddComponent<UI::CustomButton>();
  if (c.WithClickedSprite) button.SetClickedSprite(Engine::Sprite("ButtonDown"));
  int clicks = 0;
  button.Clicked().SubscribeFn([&] { ++clicks; });
  ui.Step();
  // Read after the first frame, so it is the settled height that the sink and the rise are
  // measured from.
  const float restY = image.GetTransform().LocalPosition().y;

  ui.Pointer(true, {500, 500});
  EXPECT_FLOAT_EQ(image.GetTransform().LocalPosition().y, restY - 12.0f);
  // Without a clicked sprite the button still sinks but keeps its normal picture.
  EXPECT_EQ(image.GetSprite().Name(), c.WithClickedSprite ? "ButtonDown" : "ButtonUp");
  // The pointer moves while still held, then lets go there. Dragging off cancels the click, yet
  // the button must rise and regain its sprite either way.
  ui.Pointer(true, c.ReleaseAt);
  ui.Pointer(false, c.ReleaseAt);

  EXPECT_FLOAT_EQ(image.GetTransform().LocalPosition().y, restY);
  EXPECT_EQ(image.GetSprite().Name(), "ButtonUp");
  EXPECT_EQ(clicks, c.Clicks);
}

// The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, CustomButtonPress,
                         testing::Values(PressCase{"ClickWithoutSprite", false, {510, 505}, 1},
                                         PressCase{"ClickWithSprite", true, {510, 505}, 1},
                                         PressCase{"DraggedOffWithoutSprite", false, {900, 900}, 0},
                                         PressCase{"DraggedOffWithSprite", true, {900, 900}, 0}),
                         [](const testing::TestParamInfo<PressCase>& c) { return c.param.Name; });

TEST(CustomButton, NotInteractiveTakesNoPress) {
  UiScene ui;
  auto& image = ui.Box("Button", {500, 500}, {200, 100});
  auto& button = image.GetGameObject().AddComponent<UI::CustomButton>();
  int clicks = 0;
  button.Clicked().SubscribeFn([&] { ++clicks; });
  ui.Step();
  button.SetInteractive(false);
  ui.Pointer(true, {500, 500});
  // Checked while the pointer is still down, since after the release it would be false for an
  // interactive button too.
  EXPECT_FALSE(button.IsPressed());
  ui.Pointer(false, {500, 500});
  EXPECT_EQ(clicks, 0);
}

// Hiding interrupts the press at 12 below rest. No frame runs after the object is shown again, so
// its height must already be right without a later update.
TEST(CustomButton, HiddenWhileHeldComesBackAtItsHeight) {
  UiScene ui;
  auto& image = ui.Box("Button", {500, 500}, {200, 100});
  image.GetGameObject().AddComponent<UI::CustomButton>();
  ui.Step();
  const float restY = image.GetTransform().LocalPosition().y;
  ui.Pointer(true, {500, 500});
  image.GetGameObject().SetActive(false);
  ui.Pointer(false, {500, 500});
  image.GetGameObject().SetActive(true);
  EXPECT_FLOAT_EQ(image.GetTransform().LocalPosition().y, restY);
}

// The echo label sits on another object and gets the full text, not just the digit. Init writes
// both at once; no frame is needed.
TEST(LevelCounter, ShowsLevelAndTheNumberOnEveryLabel) {
  UiScene ui;
  auto& go = ui.Scene.CreateObject("Label");
  auto& text = go.AddComponent<Engine::Text>();
  auto& echo = ui.Scene.CreateObject("Echo").AddComponent<Engine::Text>();
  auto& counter = go.AddComponent<UI::LevelCounter>();
  counter.SetLevelText(&text);
  counter.SetEchoTexts({&echo});
  counter.Init(7);
  EXPECT_EQ(text.GetText(), "LEVEL 7");
  EXPECT_EQ(echo.GetText(), "LEVEL 7");
  EXPECT_EQ(counter.Level(), 7);
}

TEST(SafeArea, AnchorsCoverExactlyTheSafePartOfTheScreen) {
  UiScene ui;
  // Given as x, y, width and height: the top edge is 60 + 1760 = 1820. Anchors are fractions of
  // the screen, so the lower one is 60 / 1920 = 0.03125.
  ui.Scene.System<Engine::Screen>().SetSafeArea({0, 60, 1080, 1760});
  auto& image = ui.Box("Safe", {0, 0}, {0, 0});
  image.GetGameObject().AddComponent<UI::SafeArea>();
  ui.Step();
  const auto& rect = image.GetRectTransform();
  EXPECT_FLOAT_EQ(rect.AnchorMin().x, 0.0f);
  EXPECT_FLOAT_EQ(rect.AnchorMin().y, 60.0f / 1920.0f);
  EXPECT_FLOAT_EQ(rect.AnchorMax().x, 1.0f);
  EXPECT_FLOAT_EQ(rect.AnchorMax().y, 1820.0f / 1920.0f);
}

}  // namespace
