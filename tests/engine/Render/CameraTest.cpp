/*
 * Checks the camera's projection both ways, from world point to screen and from screen point to
 * ray, along with its limits on lens values and the registry's choice of main camera. The tests
 * project points whose place on screen can be worked out by hand, or compare two cameras with each
 * other. The fixture gives each test a fresh scene with one camera; the viewport is passed in with
 * each projection call.
 */
#include <gtest/gtest.h>

#include "engine/Math/MathUtil.h"
#include "engine/Render/Camera.h"
#include "engine/Render/RenderRegistry.h"
#include "tests/engine/Core/TestScene.h"

namespace {

using Engine::Vec2;
using Engine::Vec3;

class CameraTest : public ::testing::Test {
 protected:
  EngineTest::TestScene _t;
  // Built from _t, so it must stay declared after it: members are initialised in order of
  // declaration.
  Engine::Camera& _camera = _t.Scene.CreateObject("camera").AddComponent<Engine::Camera>();
  const Vec2 _viewport{800, 600};
};

TEST_F(CameraTest, CameraRightIsScreenRightAndUpIsScreenUp) {
  // The game's camera looks along +z from behind and above; world +x must read as screen right.
  _camera.GetTransform().SetPosition({0, 16, -10});
  _camera.GetTransform().SetRotation(Engine::Math::FromEuler({55, 0, 0}));
  const Vec3 ahead = _camera.GetTransform().Position() + _camera.GetTransform().Forward() * 10.0f;
  const Vec3 centre = _camera.WorldToScreenPoint(ahead, _viewport);
  EXPECT_NEAR(centre.x, 400.0f, 1e-2f);
  EXPECT_NEAR(centre.y, 300.0f, 1e-2f);
  // z is the distance along the view direction, so it turns negative behind the camera: one unit
  // back along world z is about 0.57 behind at this pitch (cos 55).
  EXPECT_NEAR(centre.z, 10.0f, 1e-4f);
  EXPECT_GT(_camera.WorldToScreenPoint(ahead + Vec3{1, 0, 0}, _viewport).x, 400.0f);
  EXPECT_GT(_camera.WorldToScreenPoint(ahead + _camera.GetTransform().Up(), _viewport).y, 300.0f);
  EXPECT_LT(
      _camera.WorldToScreenPoint(_camera.GetTransform().Position() - Vec3{0, 0, 1}, _viewport).z,
      0.0f);
}

TEST_F(CameraTest, ScreenRaysGoBackThroughTheProjectedPoint) {
  _camera.GetTransform().SetPosition({3, 5, -7});
  _camera.GetTransform().SetRotation(Engine::Math::FromEuler({30, 20, 0}));
  for (const Vec3 world : {Vec3{3, 0, 5}, Vec3{-2, 1, 10}, Vec3{8, -1, 4}}) {
    const Vec3 screen = _camera.WorldToScreenPoint(world, _viewport);
    const Engine::CameraRay ray = _camera.ScreenPointToRay({screen.x, screen.y}, _viewport);
    // Measured from the ray's own origin, so the check holds wherever along the line of sight the
    // ray starts.
    const Vec3 toPoint = glm::normalize(world - ray.Origin);
    EXPECT_NEAR(glm::dot(toPoint, ray.Direction), 1.0f, 1e-5f);
  }
}

// A camera that has projected before gives, after any change of lens, viewport or placement,
// exactly what a camera set up that way from the start gives.
TEST_F(CameraTest, ProjectionFollowsEveryChangeAfterUse) {
  struct Change {
    const char* What;
    void (*Apply)(Engine::Camera&, Vec2&);
  };
  const Change changes[] = {
      {"field of view", [](Engine::Camera& c, Vec2&) { c.SetFieldOfView(35.0f); }},
      {"minimum width", [](Engine::Camera& c, Vec2&) { c.SetMinHorizontalFieldOfView(120.0f); }},
      {"clip planes", [](Engine::Camera& c, Vec2&) { c.SetClipPlanes(2.0f, 40.0f); }},
      {"viewport",
       [](Engine::Camera&, Vec2& v) {
         v = {300, 900};
       }},
      {"position",
       [](Engine::Camera& c, Vec2&) {
         c.GetTransform().SetPosition({4, 9, -3});
       }},
      {"rotation",
       [](Engine::Camera& c, Vec2&) {
         c.GetTransform().SetRotation(Engine::Math::FromEuler({10, -40, 5}));
       }},
  };
  const Vec3 world{1, 2, 12};
  for (const Change& change : changes) {
    SCOPED_TRACE(change.What);
    // A new pair for each change, so the changes do not add up. used projects before the change
    // and fresh does not: a stale matrix kept from that first call would make the two differ.
    auto& used = _t.Scene.CreateObject("used").AddComponent<Engine::Camera>();
    auto& fresh = _t.Scene.CreateObject("fresh").AddComponent<Engine::Camera>();
    Vec2 usedViewport = _viewport;
    Vec2 freshViewport = _viewport;
    (void)used.WorldToScreenPoint(world, usedViewport);
    (void)used.ProjectionMatrix(usedViewport);
    change.Apply(used, usedViewport);
    change.Apply(fresh, freshViewport);
    EXPECT_EQ(used.ProjectionMatrix(usedViewport), fresh.ProjectionMatrix(freshViewport));
    const Vec3 a = used.WorldToScreenPoint(world, usedViewport);
    const Vec3 b = fresh.WorldToScreenPoint(world, freshViewport);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
  }
}

TEST_F(CameraTest, DegenerateViewportsAndLimitsStayFinite) {
  // Zero width, and a height that is not a number: an aspect ratio taken straight from these would
  // carry NaN into the matrix.
  const Engine::Mat4 p = _camera.ProjectionMatrix({0, std::numeric_limits<float>::quiet_NaN()});
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(p[c][r]));
  _camera.SetFieldOfView(500.0f);
  EXPECT_FLOAT_EQ(_camera.FieldOfView(), 179.0f);
  _camera.SetClipPlanes(5.0f, 1.0f);
  EXPECT_GT(_camera.FarClip(), _camera.NearClip());
}

// At 50 degrees vertical, 1280 by 720 spans about 79 degrees across, above the minimum of 60. At
// 720 by 1280 it would span about 29, so the vertical angle has to open to about 91.5: twice the
// arctangent of tan 30 / 0.5625.
TEST_F(CameraTest, NarrowViewportsWidenToTheMinimumHorizontalAngle) {
  _camera.SetFieldOfView(50.0f);
  _camera.SetMinHorizontalFieldOfView(60.0f);
  // Landscape already spans more than 60 degrees across: the authored angle holds.
  EXPECT_FLOAT_EQ(_camera.VerticalFieldOfView({1280, 720}), 50.0f);
  // A portrait phone widens until its edges are 30 degrees either side of the centre.
  const Vec2 phone{720, 1280};
  _camera.GetTransform().SetPosition({0, 0, 0});
  const Vec3 edge{std::tan(30.0f * Engine::Math::kDegToRad) * 10.0f, 0.0f, 10.0f};
  EXPECT_NEAR(_camera.WorldToScreenPoint(edge, phone).x, 720.0f, 0.5f);
  const Engine::CameraRay ray = _camera.ScreenPointToRay({720.0f, 640.0f}, phone);
  EXPECT_NEAR(glm::dot(ray.Direction, glm::normalize(edge)), 1.0f, 1e-5f);
  // NaN is ignored and the 60 stays, while 0 lifts the minimum and brings back the authored 50.
  _camera.SetMinHorizontalFieldOfView(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(_camera.MinHorizontalFieldOfView(), 60.0f);
  _camera.SetMinHorizontalFieldOfView(0.0f);
  EXPECT_FLOAT_EQ(_camera.VerticalFieldOfView(phone), 50.0f);
}

TEST_F(CameraTest, MainCameraIsTheFirstEnabledStillEnabled) {
  auto& second = _t.Scene.CreateObject("second").AddComponent<Engine::Camera>();
  auto& registry = _t.Scene.System<Engine::RenderRegistry>();
  EXPECT_EQ(registry.MainCamera(), &_camera);
  _camera.SetEnabled(false);
  EXPECT_EQ(registry.MainCamera(), &second);
  // The order is that of enabling: a camera switched off gives up its place, and on its return it
  // queues behind the one that took over.
  _camera.SetEnabled(true);
  EXPECT_EQ(registry.MainCamera(), &second);
}

}  // namespace
