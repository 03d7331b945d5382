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
  Autopilot autopilot{scene};
  int begun = 0;
  std::string pointer;

  Driven() : ShippedScene(1, "shard-autoplay-autopilot") {
    Engine::Log::SetConsoleMinimumLevel(Engine::LogLevel::Error);
    scene.Load();
  }
  void Frames(int count) {
    Engine::Input& input = scene.System<Engine::Input>();
    for (int i = 0; i < count; ++i) {
      const uint64_t load = scene.LoadCount();
      autopilot.Step(o);
      // The level controller of this load: listened to once, when first seen.
      if (load != _listened && o.level) {
        _listened = load;
        o.level->Begun.SubscribeFn([this] { ++begun; });
      }
      pointer += input.PointerDown()   ? 'D'
                 : input.PointerUp()   ? 'U'
                 : input.PointerHeld() ? 'H'
                                       : '.';
      scene.Frame(1.0 / 60.0);
    }
  }
  Engine::Vec2 Centre() { return scene.System<Engine::Screen>().Size() * 0.5f; }

 private:
  uint64_t _listened = UINT64_MAX;
};

TEST(Autopilot, ItTapsTheStartScreenThenSteersWithOneHeldDrag) {
  Driven d;
  d.Frames(Autopilot::kTapFrame + 2);
  EXPECT_EQ(d.pointer, "..DU") << "one tap, once the level is laid out";
  EXPECT_EQ(d.begun, 1) << "the start screen took the tap";
  EXPECT_FALSE(d.autopilot.Starting());

  d.pointer.clear();
  d.Frames(60);
  ASSERT_EQ(d.pointer.find('D'), 0u) << d.pointer << ": steering begins with a press at once";
  EXPECT_EQ(d.pointer.find_first_not_of('H', 1), std::string::npos)
      << d.pointer << ": the opening run to the first crystal is one drag";
  const Engine::Input& input = d.scene.System<Engine::Input>();
  EXPECT_EQ(input.PressPosition(), d.Centre());
  EXPECT_NEAR(glm::distance(input.PointerPosition(), d.Centre()), Finger::kDragRadius, 1e-3f);
  EXPECT_EQ(d.autopilot.CurrentGoal(), Autoplay::Planner::Goal::Crystal);
}

TEST(Autopilot, AfterAReloadItTapsAgainAndCarriesNoPressOver) {
  Driven d;
  d.Frames(Autopilot::kTapFrame + 30);
  ASSERT_EQ(d.begun, 1);
  ASSERT_TRUE(d.autopilot.GetFinger().Pressed());

  d.scene.RequestReload();
  d.Frames(1);  // the frame at whose end the old objects go
  d.pointer.clear();
  d.Frames(Autopilot::kTapFrame + 2);
  // The old drag is lifted as the new start screen shows, then the one tap.
  EXPECT_EQ(d.pointer, "U.DU");
  EXPECT_EQ(d.begun, 2) << "the reloaded level began from the tap";
  EXPECT_FALSE(d.autopilot.Starting());
  d.pointer.clear();
  d.Frames(3);
  EXPECT_EQ(d.pointer, "DHH");
  EXPECT_EQ(d.scene.System<Engine::Input>().PressPosition(), d.Centre())
      << "a fresh press at the centre, not the old drag's offset taken as a press";
}

}  // namespace
