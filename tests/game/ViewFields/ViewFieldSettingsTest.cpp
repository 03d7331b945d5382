// Settings that give no fan are refused by the check the content loader uses, and a cone given
// them anyway draws nothing, reports it once and keeps running.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ViewFieldFixture.h"
#include "engine/Core/Log.h"

namespace ViewFieldsTest {
namespace {

// Feeds the cone settings that cannot make a fan, then settings that can, and looks at three
// things: the answer of Problem(), the mesh after some frames, and the captured log. The counts
// follow from angle times resolution, rounded, for the forward part and the rest of the circle for
// the around part; both must be at least 1.
struct BadCase {
  const char* Name;
  float Angle;
  float Resolution;
};

class BadSettings : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadSettings, AreRefusedAndDrawNothingWithoutACrash) {
  const BadCase c = GetParam();
  ViewFields::ViewFieldSettings settings = ConeScene::DefaultSettings();
  settings.Angle = c.Angle;
  settings.MeshResolution = c.Resolution;
  EXPECT_NE(settings.Problem(), nullptr) << c.Name;

  // Capturing starts before the scene exists, so messages from its construction count too.
  Engine::LogCapture log;
  ConeScene s(settings);
  s.Frames(3);
  EXPECT_EQ(s.Mesh().VertexCount(), 0u) << c.Name;
  EXPECT_EQ(log.Count("is not drawn"), 1u) << c.Name;
}

// 60 * 0.008 = 0.48 rounds to 0 forward steps, and (360 - 359.9) * 3 = 0.3 to 0 around steps. NaN
// makes every ordered comparison false, so a plain "not above zero" test written as <= 0 would let
// it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSettings,
    ::testing::Values(BadCase{"no view angle", 0.0f, 3.0f}, BadCase{"full circle", 360.0f, 3.0f},
                      BadCase{"forward rounds to zero", 60.0f, 0.008f},
                      BadCase{"around rounds to zero", 359.9f, 3.0f},
                      BadCase{"no resolution", 60.0f, 0.0f},
                      BadCase{"negative angle", -10.0f, 3.0f},
                      BadCase{"angle beyond a circle", 400.0f, 3.0f},
                      BadCase{"NaN resolution", 60.0f, std::numeric_limits<float>::quiet_NaN()},
                      BadCase{"infinite resolution", 60.0f, std::numeric_limits<float>::infinity()},
                      BadCase{"too many rays", 60.0f, 1000.0f}));

TEST(GoodSettings, TheDefaultsAndTheSmallestFanPass) {
  EXPECT_EQ(ViewFields::ViewFieldSettings{}.Problem(), nullptr);
  EXPECT_EQ(ViewFields::ViewFieldSettings::StepCountsProblem(1, 1), nullptr);
  EXPECT_EQ(ViewFields::ViewFieldSettings{}.ForwardViewStepsCount(), 180);
  EXPECT_EQ(ViewFields::ViewFieldSettings{}.AroundViewStepsCount(), 900);
}

TEST(SettingsChangedAfterTheFirstFrame, BadOnesKeepTheLastShapeAndGoodOnesResizeTheFan) {
  Engine::LogCapture log;
  ConeScene s;
  s.Frames(1);
  // A copy, since the mesh itself may change in the frames that follow.
  const std::vector<Vec3> drawn = s.Mesh().Vertices();

  // An angle of 360 leaves nothing for the around part.
  s.ViewField->Init(3.0f, 12.0f, 2.5f, 360.0f, ConeScene::DefaultSettings().ObstacleMask);
  s.Frames(2);
  EXPECT_EQ(s.Mesh().Vertices(), drawn);
  EXPECT_EQ(log.Count("is not drawn"), 1u);

  s.ViewField->Init(1.0f, 12.0f, 2.5f, 60.0f, ConeScene::DefaultSettings().ObstacleMask);
  s.Frames(1);
  // 60 forward and 300 around steps give 360 rays; the centre makes 361 vertices, and 359
  // triangles take 1077 indices.
  EXPECT_EQ(s.Mesh().VertexCount(), 361u);
  EXPECT_EQ(s.Mesh().Triangles().size(), 3u * 360u - 3u);
}

TEST(DrawerWithoutViewField, ReportsItAndDoesNothing) {
  Engine::LogCapture log;
  ConeScene s;
  // Cleared before the first frame, so the mesh is still empty.
  s.Drawer->SetViewField(nullptr);
  s.Frames(2);
  EXPECT_EQ(s.Mesh().VertexCount(), 0u);
  EXPECT_TRUE(log.Contains("has no view field"));
}

}  // namespace
}  // namespace ViewFieldsTest
