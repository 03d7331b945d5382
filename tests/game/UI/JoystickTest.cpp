/*
 * Feeds pointer positions to the on-screen joystick and reads back its visibility, the knob's
 * offset and the input vector. A press places the ring, a long enough drag shows the joystick and
 * moves the knob, and the release centres it again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/Participants/Player/InputManager.h"
#include "game/UI/JoystickHandler.h"
#include "tests/game/UI/UiFixture.h"

namespace {

struct JoystickScene : GameTest::UiScene {
  Participants::Player::InputManager* Input = nullptr;
  UI::JoystickHandler* Handler = nullptr;
  Engine::GameObject* Root = nullptr;
  Engine::Image* Ring = nullptr;
  Engine::Image* knob = nullptr;

  JoystickScene() {
    // Keeps the handler's creation from running until its three references are set.
    Scene.BeginConstruction();
    Input = &Scene.CreateObject("Input").AddComponent<Participants::Player::InputManager>();
    Root = &Scene.CreateObject("Joystick");
    Root->GetTransform().SetParent(&Canvas->GetTransform(), false);
    Root->AddComponent<Engine::RectTransform>();
    Ring = &Box("Ring", {0, 0}, {275, 275});
    Ring->GetTransform().SetParent(&Root->GetTransform(), false);
    knob = &Box("Knob", {0, 0}, {110, 110});
    knob->GetTransform().SetParent(&Ring->GetTransform(), false);
    // Both anchors sit at the ring's centre, so the anchored position is the knob's offset from
    // the middle.
    knob->GetRectTransform().SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    knob->GetRectTransform().SetAnchoredPosition({0, 0});
    Handler = &Scene.CreateObject("Handler").AddComponent<UI::JoystickHandler>();
    Handler->SetJoystick(Root);
    Handler->SetJoystickOuter(Ring);
    Handler->SetJoystickInner(knob);
    Scene.EndConstruction();
    Step();
  }
  Engine::Vec2 Knob() const { return knob->GetRectTransform().AnchoredPosition(); }
};

TEST(JoystickHandler, A275PixelRingMovesTheKnobAtMostAHundred) {
  JoystickScene s;
  EXPECT_FLOAT_EQ(s.Handler->Size().x, 100.0f);
  EXPECT_FLOAT_EQ(s.Handler->Size().y, 100.0f);
  s.Pointer(true, {400, 600});
  EXPECT_FALSE(s.Root->ActiveSelf());
  // A drag of 55 is 0.4 of the ring's half width of 137.5, and 0.4 of the 100 range gives 40.
  s.Pointer(true, {455, 600});
  EXPECT_TRUE(s.Root->ActiveSelf());
  EXPECT_NEAR(s.Knob().x, 40.0f, 1e-3f);
  EXPECT_NEAR(s.Knob().y, 0.0f, 1e-3f);
  // Each point is 300 from the press. The diagonal one shows that the length is limited, not each
  // axis, which would allow about 141.
  for (Engine::Vec2 far : {Engine::Vec2{700, 600}, Engine::Vec2{400, 300},
                           Engine::Vec2{400 + 212.132f, 600 + 212.132f}}) {
    s.Pointer(true, far);
    EXPECT_NEAR(std::hypot(s.Knob().x, s.Knob().y), 100.0f, 1e-2f);
    EXPECT_NEAR(std::hypot(s.Handler->InputVector().x, s.Handler->InputVector().y), 1.0f, 1e-4f);
  }
}

TEST(JoystickHandler, TheRingFollowsEveryPressButATapShowsNothing) {
  JoystickScene s;
  s.Pointer(true, {300, 700});
  s.Pointer(false, {300, 700});
  EXPECT_FALSE(s.Root->ActiveSelf());
  // The ring has moved to the press although its root was never shown.
  const Engine::Vec3 at = s.Ring->GetTransform().Position();
  EXPECT_FLOAT_EQ(at.x, 300.0f);
  EXPECT_FLOAT_EQ(at.y, 700.0f);
}

TEST(JoystickHandler, BackWithinTheThresholdHidesButKeepsTheKnobUntilRelease) {
  JoystickScene s;
  s.Pointer(true, {400, 600});
  s.Pointer(true, {455, 600});
  // Only 3 from the press: the joystick hides, but the knob stays at its last 40.
  s.Pointer(true, {403, 600});
  EXPECT_FALSE(s.Root->ActiveSelf());
  EXPECT_NEAR(s.Knob().x, 40.0f, 1e-3f);
  s.Pointer(false, {403, 600});
  EXPECT_FLOAT_EQ(s.Knob().x, 0.0f);
  EXPECT_EQ(s.Handler->InputVector(), Engine::Vec2(0.0f));
}

}  // namespace
