/*
 * Checks the list of things to draw that is gathered for a frame, and the camera that goes with
 * it. The tests add meshes, ribbons and shadows and then read the stored entries back, so no
 * graphics device is needed. Translucent entries are put in drawing order only when the sort is
 * called, and that uses the list's camera, which must be set first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "backend/DrawList.h"

namespace {

using Backend::CameraView;
using Backend::DrawList;
using Engine::Mat4;
using Engine::Vec3;
using Engine::Vec4;

// The matrix is stored by columns, so the fourth column holds the position.
Mat4 At(Vec3 p) {
  Mat4 m(1.0f);
  m[3] = Vec4(p, 1.0f);
  return m;
}

TEST(DrawList, TranslucentMeshesSortFarToNearAndStably) {
  DrawList list;
  // From this camera the meshes at z -5, 20 and 5 are about 11, 32 and 18 units away, which gives
  // the order 2, 3, 4, 1.
  list.Camera = CameraView::LookAt({0, 10, -10}, {0, 0, 0}, 60.0f, 1.0f);
  list.AddTransparent(1, At({0, 0, -5}), {});
  list.AddTransparent(2, At({0, 0, 20}), {});
  list.AddTransparent(3, At({3, 0, 5}), {});
  list.AddTransparent(4, At({3, 0, 5}), {});  // same depth as 3: keeps its place after it
  list.SortTransparent();
  const auto& t = list.Transparent();
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].Mesh, 2u);
  EXPECT_EQ(t[1].Mesh, 3u);
  EXPECT_EQ(t[2].Mesh, 4u);
  EXPECT_EQ(t[3].Mesh, 1u);
}

TEST(DrawList, CameraPutsPlusXOnTheRightWhenLookingAlongPlusZ) {
  const CameraView c = CameraView::LookAt({0, 0, 0}, {0, 0, 1}, 60.0f, 1.0f);
  const Vec4 clip = c.Projection * c.View * Vec4(1.0f, 0.0f, 5.0f, 1.0f);
  // Positive after the divide by w means the right half of the screen. A right-handed view looking
  // along +z with +y up would put +x on the left.
  EXPECT_GT(clip.x / clip.w, 0.0f);
  EXPECT_NEAR(c.Right.x, 1.0f, 1e-6f);
  EXPECT_NEAR(c.Up.y, 1.0f, 1e-6f);
}

TEST(DrawList, DegenerateCameraInputsStayFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Looking straight down, from the target itself, with a broken fov and aspect.
  const CameraView cams[] = {CameraView::LookAt({0, 10, 0}, {0, 0, 0}, 60.0f, 1.0f),
                             CameraView::LookAt({1, 1, 1}, {1, 1, 1}, nan, 0.0f)};
  // The first camera looks along the vertical, where a cross product with a vertical up vector is
  // zero. The second has no direction at all, as its eye and target coincide.
  for (const CameraView& c : cams) {
    const Mat4 vp = c.Projection * c.View;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(vp[i][j]));
  }
}

TEST(DrawList, RibbonsNeedTwoPointsAndMakeTwoTrianglesPerSegment) {
  DrawList list;
  const Vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}};
  const float widths[] = {0.5f, 0.3f, 0.0f};
  const Engine::Rgba colors[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}};
  list.AddRibbon(points, widths, colors, 1);
  EXPECT_TRUE(list.Ribbons().empty());
  list.AddRibbon(points, widths, colors, 3);
  // Three points make two segments, each with two triangles of three vertices: 2 * 2 * 3 = 12.
  ASSERT_EQ(list.Ribbons().size(), 12u);
  // The head is 0.5 wide: its two edge vertices straddle the first point.
  EXPECT_NEAR(glm::length(list.Ribbons()[0].Position - list.Ribbons()[5].Position), 0.5f, 1e-4f);
}

TEST(DrawList, BlobShadowsIgnoreUnusableRadiiAndClearKeepsNothing) {
  DrawList list;
  list.AddBlobShadow({0, 0, 0}, 0.0f);
  list.AddBlobShadow({0, 0, 0}, std::numeric_limits<float>::quiet_NaN());
  list.AddBlobShadow({0, 0, 0}, -1.0f);
  EXPECT_TRUE(list.Shadows().empty());
  list.AddBlobShadow({0, 0, 0}, 0.5f, 2.0f);
  ASSERT_EQ(list.Shadows().size(), 1u);
  // The 2.0 passed last must not lift the shadow's alpha above the lighting's own value.
  EXPECT_LE(list.Shadows()[0].Color.A, list.lighting.BlobShadowAlpha);
  list.AddMesh(0, Mat4(1.0f), {});
  list.Clear();
  EXPECT_TRUE(list.Shadows().empty());
  EXPECT_TRUE(list.Meshes().empty());
}

}  // namespace
