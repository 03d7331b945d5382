#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "backend/OverlayPainter.h"
#include "engine/Core/Scene.h"
#include "engine/Debug/DebugDraw.h"

namespace {

using Backend::CameraView;
using Backend::OverlayPainter;
using Engine::Vec2;
using Engine::Vec3;

const Vec2 kViewport{720.0f, 1280.0f};

// A camera at the origin looking down +z.
CameraView Forward() {
  return CameraView::LookAt({0, 0, 0}, {0, 0, 10}, 60.0f, kViewport.x / kViewport.y);
}

TEST(OverlayPainter, ProjectsInFrontAndRefusesBehind) {
  Vec2 p;
  ASSERT_TRUE(OverlayPainter::Project(Forward(), kViewport, {0, 0, 10}, p));
  EXPECT_NEAR(p.x, 360.0f, 0.01f);
  EXPECT_NEAR(p.y, 640.0f, 0.01f);
  ASSERT_TRUE(OverlayPainter::Project(Forward(), kViewport, {0, 1, 10}, p));
  EXPECT_GT(p.y, 640.0f) << "up in the world is up on screen";
  EXPECT_FALSE(OverlayPainter::Project(Forward(), kViewport, {0, 0, -5}, p));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(OverlayPainter::Project(Forward(), kViewport, {nan, 0, 10}, p));
}

TEST(OverlayPainter, SegmentsAreCutWhereTheyPassBehindTheCamera) {
  Vec2 a, b;
  // Entirely behind: nothing.
  EXPECT_FALSE(
      OverlayPainter::ProjectSegment(Forward(), kViewport, {0, -1, -5}, {0, -1, -1}, a, b));
  // From behind to in front: the front end stays, the cut end lands far down the screen (the
  // line runs under the camera), never flipped above the centre as a raw projection would.
  ASSERT_TRUE(OverlayPainter::ProjectSegment(Forward(), kViewport, {0, -1, -5}, {0, -1, 10}, a, b));
  Vec2 front;
  ASSERT_TRUE(OverlayPainter::Project(Forward(), kViewport, {0, -1, 10}, front));
  EXPECT_EQ(b, front);
  EXPECT_LT(a.y, front.y);
  EXPECT_NEAR(a.x, 360.0f, 0.01f);
}

TEST(OverlayPainter, AScreenLineIsOneTurnedQuadAndBadLinesDrawNothing) {
  Backend::DrawList list;
  OverlayPainter::AddScreenLine({100, 100}, {100, 200}, 4.0f, {1, 0, 0, 1}, list);
  ASSERT_EQ(list.Ui().size(), 1u);
  const auto& q = list.Ui()[0];
  EXPECT_NEAR(q.Angle, 1.5707963f, 1e-5f);
  EXPECT_EQ(q.Max - q.Min, Vec2(100.0f, 4.0f)) << "length along, width across, before turning";
  EXPECT_EQ((q.Max + q.Min) * 0.5f, Vec2(100.0f, 150.0f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  OverlayPainter::AddScreenLine({nan, 0}, {1, 1}, 2.0f, {}, list);
  OverlayPainter::AddScreenLine({5, 5}, {5, 5}, 2.0f, {}, list);
  OverlayPainter::AddScreenLine({0, 0}, {5, 5}, nan, {}, list);
  EXPECT_EQ(list.Ui().size(), 1u);
}

TEST(OverlayPainter, PaintsLinesInFrontAndTheFrameGraph) {
  Engine::Scene scene;
  auto& draw = scene.System<Engine::DebugDraw>();
  draw.SetEnabled(true);
  draw.AddLine({-1, 0, 10}, {1, 0, 10}, {1, 1, 1, 1});
  draw.AddLine({-1, 0, -10}, {1, 0, -10}, {1, 1, 1, 1});  // behind: not drawn
  for (int i = 0; i < 5; ++i) draw.RecordFrame(16.0f);
  draw.RecordFrame(100.0f);
  Backend::DrawList list;
  list.Camera = Forward();
  Backend::FontAtlas font;  // not loaded: labels lay out nothing, the rest is drawn
  OverlayPainter::Paint(draw, kViewport, font, list);
  // One line, the panel, six bars, the 60 fps mark.
  ASSERT_EQ(list.Ui().size(), 1u + 1u + 6u + 1u);
  const auto& slowBar = list.Ui()[1 + 1 + 5];
  const auto& quickBar = list.Ui()[1 + 1 + 0];
  EXPECT_GT(slowBar.Max.y - slowBar.Min.y, quickBar.Max.y - quickBar.Min.y);
  EXPECT_GT(slowBar.Color.R, slowBar.Color.G) << "a slow frame shows red";
}

}  // namespace
