// The two job values on their own: how the prepare job lays out the fan for a record, and how
// the calculations job turns ray ends into the fan's mesh data.
#include <gtest/gtest.h>

#include <vector>

#include "ViewFieldFixture.h"
#include "engine/Physics/RaycastCommand.h"
#include "engine/Physics/RaycastHit.h"
#include "game/ViewFields/ViewFieldCalculationsJob.h"
#include "game/ViewFields/ViewFieldRaycastsPrepareJob.h"

namespace ViewFieldsTest {
namespace {

using ViewFields::ViewFieldCalculationsJob;
using ViewFields::ViewFieldRaycastsPrepareJob;
using ViewFields::ViewFieldRenderer;

// Forward and Around are the ray counts expected from the settings: Angle * Resolution and (360 -
// Angle) * Resolution, each rounded to a whole number with halves going to the even one.
struct LayoutCase {
  float Angle;
  float Resolution;
  int Forward;
  int Around;
};

class FanLayout : public ::testing::TestWithParam<LayoutCase> {};

// The layout is worked out a second time here from the angle and the two counts, then compared
// slot by slot with what the prepare job wrote.
TEST_P(FanLayout, CountsRoundHalvesToEvenAndTheAroundPassStartsAtSlotFMinusOne) {
  const LayoutCase c = GetParam();
  ViewFields::ViewFieldSettings settings = ConeScene::DefaultSettings();
  settings.Angle = c.Angle;
  settings.MeshResolution = c.Resolution;
  // The two ranges differ, so a ray's Distance alone tells which pass filled its slot.
  settings.Range = 9.0f;
  settings.BackRange = 1.5f;
  const Vec3 origin{3.0f, 0.4f, -7.0f};
  const float yaw = 25.0f;
  ConeScene s(settings, origin, yaw);

  // The record takes the pose the node has now, so no frame has to run first.
  const ViewFieldRenderer::Data data(*s.ViewField);
  EXPECT_NEAR(data.Heading, yaw, 1e-4f);
  EXPECT_EQ(data.Position, origin);
  EXPECT_FLOAT_EQ(data.LeftoverAngleOfView, 360.0f - c.Angle);
  ASSERT_EQ(data.ForwardViewStepsCount, c.Forward);
  ASSERT_EQ(data.AroundViewStepsCount, c.Around);
  EXPECT_EQ(data.ObstacleLayer, settings.ObstacleMask);

  const int r = c.Forward + c.Around;
  std::vector<Engine::RaycastCommand> commands(static_cast<size_t>(r));
  ViewFieldRaycastsPrepareJob job({&data, 1}, commands, r);
  job.Execute(0);

  // Steps divide by the rounded count, not by the resolution, so the rays still span the whole
  // angle: 2.5 degrees in 2 steps gives 1.25 each.
  const float forwardStep = c.Angle / float(c.Forward);
  const float aroundStep = (360.0f - c.Angle) / float(c.Around);
  for (int k = 0; k < r; ++k) {
    // The forward pass keeps F - 1 slots and the around pass gets A + 1. With 180 and 900, slot
    // 178 is the last long ray, slot 179 starts the short ones at yaw + 30, and slot 1079 ends at
    // yaw + 330, the same direction as slot 0.
    const bool forward = k <= c.Forward - 2;
    const float angle = forward ? yaw - c.Angle / 2 + forwardStep * float(k)
                                : yaw + c.Angle / 2 + aroundStep * float(k - (c.Forward - 1));
    const Engine::RaycastCommand& ray = commands[size_t(k)];
    const Vec3 expected = Heading(angle);
    EXPECT_NEAR(ray.Direction.x, expected.x, 1e-5f) << "slot " << k;
    EXPECT_NEAR(ray.Direction.z, expected.z, 1e-5f) << "slot " << k;
    EXPECT_EQ(ray.Direction.y, 0.0f);
    EXPECT_EQ(ray.Origin, origin);
    EXPECT_EQ(ray.Distance, forward ? 9.0f : 1.5f) << "slot " << k;
    EXPECT_EQ(ray.LayerMask, settings.ObstacleMask);
  }
}

// In the last row both counts are 1, so no slot passes k <= -1: both rays belong to the around
// pass, at yaw + 90 and yaw + 270, with the back range.
INSTANTIATE_TEST_SUITE_P(
    Cases, FanLayout,
    ::testing::Values(LayoutCase{60.0f, 3.0f, 180, 900},
                      LayoutCase{2.5f, 1.0f, 2, 358},  // 2.5 -> 2, 357.5 -> 358
                      LayoutCase{3.5f, 1.0f, 4, 356},  // 3.5 -> 4, 356.5 -> 356
                      LayoutCase{90.0f, 0.5f, 45, 135}, LayoutCase{180.0f, 1.0f / 180.0f, 1, 1}));

TEST(GetDirFromAngle, MeasuresFromPlusZTowardsPlusXAndAddsTheHeadingForLocalAngles) {
  ConeScene s(ConeScene::DefaultSettings(), {0.0f, 0.0f, 0.0f}, 90.0f);
  const ViewFieldRenderer::Data data(*s.ViewField);
  std::vector<Engine::RaycastCommand> commands(size_t(data.RaycastsCount()));
  ViewFieldRaycastsPrepareJob job({&data, 1}, commands, data.RaycastsCount());
  // GetDirFromAngle takes no record index, so the record is executed first; the local cases below
  // expect its heading of 90, as in -90 + 90 = 0, which is +z.
  job.Execute(0);

  struct Case {
    float Angle;
    bool Global;
    Vec3 Expected;
  };
  for (const Case& c :
       {Case{0.0f, true, {0, 0, 1}}, Case{90.0f, true, {1, 0, 0}}, Case{0.0f, false, {1, 0, 0}},
        Case{-90.0f, false, {0, 0, 1}}, Case{90.0f, false, {0, 0, -1}}}) {
    const Vec3 d = job.GetDirFromAngle(c.Angle, c.Global);
    EXPECT_NEAR(d.x, c.Expected.x, 1e-6f) << c.Angle << (c.Global ? " global" : " local");
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_NEAR(d.z, c.Expected.z, 1e-6f) << c.Angle << (c.Global ? " global" : " local");
  }
}

TEST(PrepareJob, WritesNothingWhenTheCommandsCannotHoldTheFan) {
  ConeScene s;
  const ViewFieldRenderer::Data data(*s.ViewField);
  // One command too few: the job must leave the whole fan out, not write a shortened one.
  std::vector<Engine::RaycastCommand> commands(size_t(data.RaycastsCount() - 1));
  ViewFieldRaycastsPrepareJob job({&data, 1}, commands, data.RaycastsCount());
  job.Execute(0);
  job.Execute(1);  // no such record
  for (const auto& c : commands) EXPECT_EQ(c.Distance, Engine::RaycastCommand().Distance);
}

// A four-ray fan cast from (10, 0, 0), with the record's matrix moving it to the origin.
struct SmallFan {
  ViewFieldRenderer::Data Data{};
  std::vector<Engine::RaycastCommand> Commands;
  std::vector<Engine::RaycastHit> Results;
  // Filled with -1, which no index and no vertex of this flat fan can be, so untouched elements
  // show. Four rays need 4 + 1 vertices and 3 * 4 - 3 indices.
  std::vector<Vec3> Vertices = std::vector<Vec3>(5, Vec3(-1.0f));
  std::vector<int32_t> Triangles = std::vector<int32_t>(9, -1);

  SmallFan() {
    Data.ForwardViewStepsCount = 2;
    Data.AroundViewStepsCount = 2;
    Data.WorldToLocalMatrix = glm::translate(Engine::Mat4(1.0f), Vec3(-10.0f, 0.0f, 0.0f));
    const Vec3 origin{10.0f, 0.0f, 0.0f};
    for (float angle : {0.0f, 90.0f, 180.0f, 270.0f})
      Commands.emplace_back(origin, Heading(angle), 4.0f, Engine::LayerSet::All());
    // A default hit has a zero normal and counts as a miss; only slot 1 gets a hit, 2 m out along
    // +x.
    Results.resize(4);
    Results[1].Point = {12.0f, 0.0f, 0.0f};
    Results[1].Normal = {-1.0f, 0.0f, 0.0f};
  }
  // The job writes into this struct's own vectors, so the fan must outlive it and tests read the
  // result there after Execute.
  ViewFieldCalculationsJob Job() {
    return ViewFieldCalculationsJob({&Data, 1}, Results, Commands, Triangles, Vertices, 4, 5, 9);
  }
};

TEST(GetHitPoint, IsTheHitPointForAHitAndTheFullRayForAMiss) {
  SmallFan fan;
  // A hit is told by its normal, not its point: a hit at the world origin is still a hit.
  fan.Results[2].Normal = {0.0f, 0.0f, 1.0f};
  ViewFieldCalculationsJob job = fan.Job();
  // Ray ends are still in world space here: 10 + 0 along x and 0 + 4 along z. The record's matrix
  // is applied only in Execute.
  ExpectNear(job.GetHitPoint(0), {10.0f, 0.0f, 4.0f}, 1e-6f);
  EXPECT_EQ(job.GetHitPoint(1), Vec3(12.0f, 0.0f, 0.0f));
  // Taken for a miss, this slot would give (10, 0, -4).
  EXPECT_EQ(job.GetHitPoint(2), Vec3(0.0f));
  ExpectNear(job.GetHitPoint(3), {6.0f, 0.0f, 0.0f}, 1e-6f);
}

TEST(CalculationsJob, BuildsAnOpenFanAroundTheOriginInLocalSpace) {
  SmallFan fan;
  ViewFieldCalculationsJob job = fan.Job();
  job.Execute(0);
  EXPECT_EQ(fan.Vertices[0], Vec3(0.0f));
  ExpectNear(fan.Vertices[1], {0.0f, 0.0f, 4.0f}, 1e-6f);
  // The hit at x = 12 moves by the matrix's -10 to x = 2.
  ExpectNear(fan.Vertices[2], {2.0f, 0.0f, 0.0f}, 1e-6f);
  ExpectNear(fan.Vertices[3], {0.0f, 0.0f, -4.0f}, 1e-6f);
  ExpectNear(fan.Vertices[4], {-4.0f, 0.0f, 0.0f}, 1e-6f);
  // Four rays make three triangles; there is no 0, 4, 1 to close the fan.
  EXPECT_EQ(fan.Triangles, (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
}

// Four rays need 9 indices, but the job is told 12, as a closed fan would have; the -1 fill must
// survive in both buffers.
TEST(CalculationsJob, WritesNothingWhenItsCountsDisagree) {
  SmallFan fan;
  ViewFieldCalculationsJob job({&fan.Data, 1}, fan.Results, fan.Commands, fan.Triangles,
                               fan.Vertices, 4, 5, 12);
  job.Execute(0);
  EXPECT_EQ(fan.Vertices, std::vector<Vec3>(5, Vec3(-1.0f)));
  EXPECT_EQ(fan.Triangles, std::vector<int32_t>(9, -1));
}

}  // namespace
}  // namespace ViewFieldsTest
