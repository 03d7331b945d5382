/*
 * Checks where RectTransforms end up on screen and how screen points convert into their local
 * space. Each test builds a scene with a canvas, places elements by anchors, pivot, anchored
 * position and size, and compares the result with figures worked out by hand for a 1000 x 2000
 * screen, or for the size set in the test. Some tests then rotate, scale, resize or reparent to
 * see which values are kept and which follow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Math/MathUtil.h"
#include "engine/UI/RectTransformUtility.h"
#include "tests/engine/UI/UITestScene.h"

namespace {

using Engine::RectTransformUtility;
using Engine::Vec2;
using Layout = EngineTest::UITestScene::Layout;

// Allows a thousandth of a unit for rounding in the matrix work.
void ExpectNear(Vec2 a, Vec2 b) {
  EXPECT_NEAR(a.x, b.x, 1e-3f);
  EXPECT_NEAR(a.y, b.y, 1e-3f);
}

// Screen 1000 x 2000. Each case places one element on a canvas of the given scale and converts a
// screen point into the element's local point (relative to its pivot).
TEST(RectTransformTest, ScreenPointToLocalPointWithAnchorsPivotAndScale) {
  struct Case {
    std::string What;
    float CanvasScale;
    Layout layout;
    Vec2 Screen;
    Vec2 Local;
    bool Inside;
  };
  // In the centred case the pivot is at (500, 1000), so screen (550, 1050) becomes (50, 50), right
  // on the edge, which still counts as inside. With margins, a size of -100 on a stretched axis
  // means 100 less than the parent: x runs from 50 to 950, so 60 is inside and 40 is not. At
  // canvas scale 2 the element at 10 starts at pixel 20, and (40 - 20) / 2 = 10.
  const std::vector<Case> cases{
      {"lower-left anchor and pivot",
       1,
       {{0, 0}, {0, 0}, {0, 0}, {100, 200}, {50, 50}},
       {110, 220},
       {10, 20},
       true},
      {"centred",
       1,
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}},
       {550, 1050},
       {50, 50},
       true},
      {"just outside the edge",
       1,
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}},
       {551, 1000},
       {51, 0},
       false},
      {"upper-right anchor and pivot",
       1,
       {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100}},
       {990, 1990},
       {-10, -10},
       true},
      {"stretched with margins",
       1,
       {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -100}},
       {60, 1000},
       {-440, 0},
       true},
      {"stretched, point in the margin",
       1,
       {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -100}},
       {40, 1000},
       {-460, 0},
       false},
      {"canvas scale 2", 2, {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50}}, {40, 40}, {10, 10}, true},
      {"canvas scale 2, stretched",
       2,
       {{0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 40}},
       {999, 79},
       {499.5f, 39.5f},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    EngineTest::UITestScene t(c.CanvasScale);
    auto& rect = t.Element("e", c.layout);
    // Starts at a value no case expects, so a result that was not written cannot pass.
    Vec2 local{-1, -1};
    // The conversion succeeds for points outside the rectangle too; being inside is a separate
    // question, asked below.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, c.Screen, local));
    ExpectNear(local, c.Local);
    EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(rect, c.Screen), c.Inside);
  }
}

TEST(RectTransformTest, ChildrenLayOutAgainstTheirParentsRectangle) {
  EngineTest::UITestScene t;
  auto& parent =
      t.Element("parent", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 0}, {200, 400}});
  // Hangs from the parent's upper-left corner, 10 to the right and 10 down.
  auto& child =
      t.Element("child", {{0, 1}, {0, 1}, {0, 1}, {10, -10}, {20, 20}}, &parent.GetTransform());
  Engine::Vec3 corners[4];
  child.GetWorldCorners(corners);
  // The parent's upper-left corner is at (600 - 100, 1000 + 200).
  ExpectNear({corners[1].x, corners[1].y}, {510, 1190});
  // Index 1 is the upper-left corner and index 3 the lower-right, 20 further right and 20 lower.
  ExpectNear({corners[3].x, corners[3].y}, {530, 1170});
  EXPECT_EQ(child.ParentSize(), Vec2(200, 400));
}

TEST(RectTransformTest, RotatedAndCollapsedRectangles) {
  EngineTest::UITestScene t;
  auto& rect = t.Element("rays", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}});
  rect.GetTransform().SetLocalRotation(Engine::Math::AngleAxis(90.0f, {0, 0, 1}));
  Vec2 local;
  // Turned a quarter to the left, the rectangle's +x points up the screen.
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, {500, 1040}, local));
  ExpectNear(local, {40, 0});
  // 45 up the screen is 45 along the rectangle's own x, within its half width of 50. The same
  // distance to the right falls on its y axis, where it reaches only 20.
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rect, {500, 1045}));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rect, {545, 1000}));

  // A scale of zero flattens the rectangle, so there is no way back from screen to local. The call
  // reports failure and leaves the output as it was.
  rect.GetTransform().SetLocalScale({0, 0, 1});
  local = {7, 7};
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, {500, 1000}, local));
  EXPECT_EQ(local, Vec2(7, 7));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  rect.GetTransform().SetLocalScale({1, 1, 1});
  // A NaN coordinate is refused even though the scale is valid again.
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, {nan, 0}, local));
}

TEST(RectTransformTest, MovingTheTransformInScreenPixelsMovesTheAnchoredPosition) {
  // The joystick ring is put under the finger by its world position in pixels.
  EngineTest::UITestScene t(2.0f);
  auto& ring = t.Element("ring", {{0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {275, 275}});
  ring.GetTransform().SetPosition({300, 400, 0});
  EXPECT_EQ(ring.AnchoredPosition(), Vec2(150, 200));  // canvas units at scale 2
  Vec2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(ring, {410, 400}, local));
  // 110 pixels right of the centre is 110 / 2 = 55 canvas units.
  ExpectNear(local, {55, 0});
}

TEST(RectTransformTest, AnchoredPositionsSurviveScreenResizeAndReparenting) {
  EngineTest::UITestScene t;
  auto& corner = t.Element("corner", {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50}});
  auto& left = t.Element("left", {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50}});
  // Positions follow the anchors: the upper-right element goes to 1600 - 10 = 1590 and 900 - 10 =
  // 890, while the lower-left one stays at 10.
  t.Screen.SetSize(1600, 900);
  t.Step();
  EXPECT_EQ(corner.AnchoredPosition(), Vec2(-10, -10));
  EXPECT_NEAR(corner.GetTransform().Position().x, 1590.0f, 1e-3f);
  EXPECT_NEAR(corner.GetTransform().Position().y, 890.0f, 1e-3f);
  EXPECT_NEAR(left.GetTransform().Position().x, 10.0f, 1e-3f);

  // Laid out before it had a parent, as a template builds it, then put under one.
  auto& cell = t.Scene.CreateObject("cell").AddComponent<Engine::RectTransform>();
  cell.SetAnchoredPosition({-150, 0});
  // With false, the values set before parenting are kept and read against the new parent, instead
  // of being recalculated to hold the old world position.
  cell.GetTransform().SetParent(&corner.GetTransform(), false);
  EXPECT_EQ(cell.AnchoredPosition(), Vec2(-150, 0));
  // The parent's right edge is at 1590 and its centre 25 further left. The cell is anchored to
  // that centre, and its own offset takes off another 150.
  EXPECT_NEAR(cell.GetTransform().Position().x, 1590.0f - 25.0f - 150.0f, 1e-3f);
}

TEST(RectTransformTest, ChangingAnchorsKeepsTheAnchoredPosition) {
  EngineTest::UITestScene t;
  auto& rect = t.Element("e", {{0, 0}, {0, 0}, {0, 0}, {20, 30}, {10, 10}});
  // The offset of (20, 30) is kept and now counts from the upper-right corner, so the element
  // moves to x = 1000 + 20 rather than staying in place.
  rect.SetAnchors({1, 1}, {1, 1});
  EXPECT_EQ(rect.AnchoredPosition(), Vec2(20, 30));
  EXPECT_NEAR(rect.GetTransform().Position().x, 1020.0f, 1e-3f);
}

}  // namespace
