/*
 * Checks the screen's safe area, size floor and version, and the scale a canvas takes from the
 * screen, against numbers worked out by hand. Tests that need only a screen fetch it from a bare
 * TestScene; the anchor test uses UITestScene, whose canvas scale it picks. Scenes are built
 * afresh for each test, and for each case of the first one, so no setting carries over.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/engine/UI/UITestScene.h"

namespace {

using Engine::Rect;

TEST(ScreenTest, SafeAreaIsTheWholeScreenUntilSetAndAlwaysClippedToIt) {
  struct Case {
    std::string What;
    Rect Set;
    Rect Expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Partly off screen, x runs from -50 to 1050 and is cut to 0..1000, y from 100 to 2100 and is
  // cut to 100..2000. A negative size reaches back from its corner: 1000 - 200 = 800 and 2000 -
  // 100 = 1900. When nothing is left, or a number is NaN, the whole screen stands in.
  const std::vector<Case> cases{
      {"notch at the top", {0, 0, 1000, 1900}, {0, 0, 1000, 1900}},
      {"partly off screen", {-50, 100, 1100, 2000}, {0, 100, 1000, 1900}},
      {"negative size is turned round", {1000, 2000, -200, -100}, {800, 1900, 200, 100}},
      {"wholly off screen", {2000, 0, 100, 100}, {0, 0, 1000, 2000}},
      {"not finite", {nan, 0, 100, 100}, {0, 0, 1000, 2000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EngineTest::TestScene t;
    auto& screen = t.Scene.System<Engine::Screen>();
    screen.SetSize(1000, 2000);
    EXPECT_EQ(screen.SafeArea(), (Rect{0, 0, 1000, 2000}));
    screen.SetSafeArea(c.Set);
    EXPECT_EQ(screen.SafeArea(), c.Expected);
  }
}

TEST(ScreenTest, SizeHasAFloorOfOnePixelAndChangesBumpTheVersion) {
  EngineTest::TestScene t;
  auto& screen = t.Scene.System<Engine::Screen>();
  const unsigned v = screen.Version();
  screen.SetSize(0, -5);
  EXPECT_EQ(screen.Width(), 1);
  EXPECT_EQ(screen.Height(), 1);
  EXPECT_GT(screen.Version(), v);
  // NaN fails every comparison, so storing it would fail the check below.
  screen.SetDpi(std::numeric_limits<float>::quiet_NaN());
  EXPECT_GT(screen.Dpi(), 0.0f);
}

TEST(ScreenTest, AnchorsTakenFromTheSafeAreaCoverItExactly) {
  // What the game's safe-area fitter does on its first frame.
  EngineTest::UITestScene t(1.5f, 1080, 2340);
  t.Screen.SetSafeArea({0, 102, 1080, 2148});
  auto& rect = t.Element("safe", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  const Rect area = t.Screen.SafeArea();
  const float w = float(t.Screen.Width()), h = float(t.Screen.Height());
  // Anchors are fractions of the parent: y runs from 102 / 2340 to 2250 / 2340. The size delta is
  // zero, so the corners fall on the anchors and the canvas scale of 1.5 drops out.
  rect.SetAnchorMin({area.X / w, area.Y / h});
  rect.SetAnchorMax({(area.X + area.Width) / w, (area.Y + area.Height) / h});
  Engine::Vec3 c[4];
  rect.GetWorldCorners(c);
  EXPECT_NEAR(c[0].x, 0.0f, 1e-2f);
  EXPECT_NEAR(c[0].y, 102.0f, 1e-2f);
  EXPECT_NEAR(c[2].x, 1080.0f, 1e-2f);
  EXPECT_NEAR(c[2].y, 2250.0f, 1e-2f);
}

TEST(ScreenTest, ScaleWithScreenSizeBlendsWidthAndHeightMatches) {
  EngineTest::TestScene t;
  auto& screen = t.Scene.System<Engine::Screen>();
  screen.SetSize(2160, 1920);  // twice as wide as the reference, as tall
  auto& canvas = t.Scene.CreateObject("c").AddComponent<Engine::Canvas>();
  canvas.SetReferenceResolution({1080, 1920});
  canvas.SetMatchWidthOrHeight(0.0f);
  EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 2.0f);
  canvas.SetMatchWidthOrHeight(1.0f);
  EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 1.0f);
  canvas.SetMatchWidthOrHeight(0.5f);
  // The blend is geometric: widths give 2, heights 1, and halfway is 1.414, where a plain average
  // would give 1.5.
  EXPECT_NEAR(canvas.ScaleFactor(), std::sqrt(2.0f), 1e-5f);
  canvas.Refresh();
  EXPECT_NEAR(canvas.GetRectTransform().Size().x, 2160.0f / std::sqrt(2.0f), 1e-2f);
}

}  // namespace
