#include <gtest/gtest.h>

#include <string>

#include "autoplay/Autopilot.h"
#include "engine/Core/Log.h"
#include "engine/Input/Input.h"
#include "engine/UI/Screen.h"
#include "game/General/LevelConditionController.h"
#include "tests/support/ShippedScene.h"

namespace {

using Autoplay::Autopilot;
using Autoplay::Finger;

// The shipped first level driven by the autopilot alone, frame by frame, with what the game's
// pointer showed each frame: '.' up, 'D' pressed, 'H' held, 'U' released.
struct Driven : Testing::ShippedScene {
  Autopilot autopilot{Scene};
  int Begun = 0;
  std::string Pointer;

  Driven() : ShippedScene(1, "shard-autoplay-autopilot") {
    Engine::Log::SetConsoleMinimumLevel(Engine::LogLevel::Error);
    Scene.Load();
  }
  void Frames(int count) {
    Engine::Input& input = Scene.System<Engine::Input>();
    for (int i = 0; i < count; ++i) {
      const uint64_t load = Scene.LoadCount();
      autopilot.Step(O);
      // The level controller of this load: listened to once, when first seen.
      if (load != _listened && O.Level) {
        _listened = load;
        O.Level->Begun.SubscribeFn([this] { ++Begun; });
      }
      Pointer += input.PointerDown()   ? 'D'
                 : input.PointerUp()   ? 'U'
                 : input.PointerHeld() ? 'H'
                                       : '.';
      Scene.Frame(1.0 / 60.0);
    }
  }
  Engine::Vec2 Centre() { return Scene.System<Engine::Screen>().Size() * 0.5f; }

 private:
  uint64_t _listened = UINT64_MAX;
};

TEST(Autopilot, ItTapsTheStartScreenThenSteersWithOneHeldDrag) {
  Driven d;
  d.Frames(Autopilot::kTapFrame + 2);
  EXPECT_EQ(d.Pointer, "..DU") << "one tap, once the level is laid out";
  EXPECT_EQ(d.Begun, 1) << "the start screen took the tap";
  EXPECT_FALSE(d.autopilot.Starting());

  d.Pointer.clear();
  d.Frames(60);
  ASSERT_EQ(d.Pointer.find('D'), 0u) << d.Pointer << ": steering begins with a press at once";
  EXPECT_EQ(d.Pointer.find_first_not_of('H', 1), std::string::npos)
      << d.Pointer << ": the opening run to the first crystal is one drag";
  const Engine::Input& input = d.Scene.System<Engine::Input>();
  EXPECT_EQ(input.PressPosition(), d.Centre());
  EXPECT_NEAR(glm::distance(input.PointerPosition(), d.Centre()), Finger::kDragRadius, 1e-3f);
  EXPECT_EQ(d.autopilot.CurrentGoal(), Autoplay::Planner::Goal::Crystal);
}

TEST(Autopilot, AfterAReloadItTapsAgainAndCarriesNoPressOver) {
  Driven d;
  d.Frames(Autopilot::kTapFrame + 30);
  ASSERT_EQ(d.Begun, 1);
  ASSERT_TRUE(d.autopilot.GetFinger().Pressed());

  d.Scene.RequestReload();
  d.Frames(1);  // the frame at whose end the old objects go
  d.Pointer.clear();
  d.Frames(Autopilot::kTapFrame + 2);
  // The old drag is lifted as the new start screen shows, then the one tap.
  EXPECT_EQ(d.Pointer, "U.DU");
  EXPECT_EQ(d.Begun, 2) << "the reloaded level began from the tap";
  EXPECT_FALSE(d.autopilot.Starting());
  d.Pointer.clear();
  d.Frames(3);
  EXPECT_EQ(d.Pointer, "DHH");
  EXPECT_EQ(d.Scene.System<Engine::Input>().PressPosition(), d.Centre())
      << "a fresh press at the centre, not the old drag's offset taken as a press";
}

}  // namespace
