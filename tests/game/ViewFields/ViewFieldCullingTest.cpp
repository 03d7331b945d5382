#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

#include "ViewFieldFixture.h"
#include "engine/Render/Camera.h"
#include "engine/UI/Screen.h"
#include "game/ViewFields/ViewFieldCulling.h"

namespace ViewFieldsTest {
namespace {

// A camera at the origin looking down -z, 60 degrees tall, square, clipping at 0.3 and 100 m.
Engine::Mat4 LookingDownMinusZ() {
  return glm::perspective(glm::radians(60.0f), 1.0f, 0.3f, 100.0f) *
         glm::lookAt(Vec3(0.0f), Vec3(0.0f, 0.0f, -1.0f), Vec3(0.0f, 1.0f, 0.0f));
}

TEST(ViewFieldCulling, OnlyASphereWhollyOutsideTheViewIsSkipped) {
  const Engine::Mat4 view = LookingDownMinusZ();
  struct Case {
    const char* What;
    Vec3 Centre;
    float Radius;
    bool Seen;
  } cases[] = {
      {"straight ahead", {0.0f, 0.0f, -20.0f}, 1.0f, true},
      {"behind the camera", {0.0f, 0.0f, 20.0f}, 1.0f, false},
      {"far to the left", {-40.0f, 0.0f, -20.0f}, 1.0f, false},
      // tan(30 degrees) * 20 m = 11.5 m: the centre is 3.5 m past the side plane (about 3 m
      // measured square to it), the radius reaches back in.
      {"centre outside, edge inside", {-15.0f, 0.0f, -20.0f}, 4.0f, true},
      {"centre outside, edge outside", {-15.0f, 0.0f, -20.0f}, 2.0f, false},
      {"beyond the far plane", {0.0f, 0.0f, -140.0f}, 10.0f, false},
      {"around the camera itself", {0.0f, 0.0f, 0.0f}, 5.0f, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ViewFields::SphereMayBeSeen(view, c.Centre, c.Radius), c.Seen) << c.What;

  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(ViewFields::SphereMayBeSeen(Engine::Mat4(nan), {0.0f, 0.0f, 20.0f}, 1.0f))
      << "a broken matrix must not hide a cone";
}

TEST(ViewFieldCulling, ConesAreDrawnOnlyWhereTheMainCameraCanSeeThem) {
  ConeScene cones;
  EXPECT_TRUE(ViewFields::ConeMayBeSeen(cones.Scene, {0.0f, 0.0f, 500.0f}, 10.0f))
      << "with no camera every cone may be seen";

  Engine::GameObject& eye = cones.Scene.CreateObject("Camera");
  eye.AddComponent<Engine::Camera>();
  cones.Scene.System<Engine::Screen>().SetSize(1080, 1920);
  // The camera looks along its forward, +z, from 30 m before the cone.
  eye.GetTransform().SetPosition({0.0f, 10.0f, -30.0f});
  EXPECT_TRUE(ViewFields::ConeMayBeSeen(cones.Scene, {0.0f, 0.5f, 0.0f}, 10.0f));
  EXPECT_FALSE(ViewFields::ConeMayBeSeen(cones.Scene, {0.0f, 0.5f, -80.0f}, 10.0f));

  // A cone the camera cannot see keeps its last mesh; turned towards it, the camera sees it
  // drawn from the cone's pose of that frame.
  eye.GetTransform().SetEulerAngles({0.0f, 180.0f, 0.0f});
  cones.Frames(1);
  const auto version = cones.ViewField->GetMesh()->Version();
  cones.Cone.GetTransform().SetEulerAngles({0.0f, 40.0f, 0.0f});
  cones.Frames(1);
  EXPECT_EQ(cones.ViewField->GetMesh()->Version(), version) << "drawn while out of sight";
  eye.GetTransform().SetEulerAngles({0.0f, 0.0f, 0.0f});
  cones.Frames(1);
  EXPECT_NE(cones.ViewField->GetMesh()->Version(), version) << "not drawn once in sight";
}

}  // namespace
}  // namespace ViewFieldsTest
