#include <gtest/gtest.h>

#include "backend/WindowLoop.h"
#include "content/InterfaceTemplates.h"
#include "engine/Animation/Animator.h"
#include "engine/Input/Input.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Participants/Participant.h"
#include "game/Participants/ParticipantAnimator.h"
#include "game/Participants/Player/InputManager.h"
#include "game/Participants/Player/Player.h"
#include "game/UI/JoystickHandler.h"
#include "game/UI/PausePanel.h"
#include "tests/support/ShippedScene.h"

namespace {

// The shipped scene fed as the window feeds it, with the game's own focus handler.
struct FocusRig : Testing::ShippedScene {
  Backend::FrameInputFeed Feed{&Content::InterfaceTemplates::OnFocusChanged};
  int Released = 0;

  explicit FocusRig(const char* name = "shard-focus-loss") : ShippedScene(1, name) {
    Scene.Load();
    Frame({});
    Frame({});
    O.Level->Begin();
    Frame({});
    O.Input->Released.SubscribeFn([this] { ++Released; });
  }
  void Frame(const Backend::PointerState& p) {
    Feed.BeforeFrame(Scene, p);
    Scene.Frame(0.02);
    Feed.AfterFrame(Scene);
  }
  bool JoystickShown() const {
    const Engine::GameObject* stick = Scene.Find("Joystick");
    return stick && stick->ActiveSelf();
  }
  bool PlayerRuns() const {
    auto* animator = O.Participants->Player()->GetComponent<Participants::ParticipantAnimator>();
    return animator->GetAnimator()->GetBool("IsMoving");
  }
};

TEST(FocusLoss, MidDragLetsThePointerGoBeforeTheGamePauses) {
  FocusRig rig;
  rig.Frame({true, true, false, {540, 700}});
  for (int i = 0; i < 20; ++i) rig.Frame({false, true, false, {540, 900}});
  ASSERT_TRUE(rig.JoystickShown());
  ASSERT_TRUE(rig.PlayerRuns());
  ASSERT_EQ(rig.Released, 0);

  // What the window reports once focus has gone: its pointer was let go as well.
  rig.Feed.OnFocusChanged(false);
  rig.Frame({false, false, true, {540, 900}});
  EXPECT_EQ(rig.Released, 1) << "the touch input heard the lift before it was switched off";
  EXPECT_FALSE(rig.JoystickShown());
  EXPECT_EQ(rig.O.Ui.Joystick->InputVector(), Engine::Vec2(0.0f));
  EXPECT_TRUE(rig.O.Ui.PausePanel->IsPaused());

  // Back in the window and resumed: nothing of the old drag comes back.
  rig.Feed.OnFocusChanged(true);
  rig.Frame({});
  rig.O.Ui.PausePanel->OnResumeClick();
  for (int i = 0; i < 10; ++i) rig.Frame({});
  EXPECT_FALSE(rig.PlayerRuns());
  EXPECT_FALSE(rig.JoystickShown());
  EXPECT_EQ(rig.Released, 1);
}

TEST(FocusLoss, WithoutAPressPausesWithNoRelease) {
  FocusRig rig;
  rig.Feed.OnFocusChanged(false);
  rig.Frame({});
  EXPECT_TRUE(rig.O.Ui.PausePanel->IsPaused());
  EXPECT_EQ(rig.Released, 0);
  // Lost and back between two frames: the game sees only the return, and is not paused.
  FocusRig other("shard-focus-loss-2");
  other.Feed.OnFocusChanged(false);
  other.Feed.OnFocusChanged(true);
  other.Frame({});
  EXPECT_FALSE(other.O.Ui.PausePanel->IsPaused());
}

}  // namespace
