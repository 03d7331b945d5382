// The shipped camera frames the race as the players need it: the runner in the lower-middle of the
// screen, centred, with the maze ahead in view, on a portrait phone and on a landscape window.
#include <gtest/gtest.h>

#include "content/GameScene.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Render/Camera.h"
#include "engine/Render/RenderRegistry.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Participants/Player/Player.h"
#include "tests/support/ShippedScene.h"

namespace {

// The first maze and the runner's start point are drawn from the level number, so each level
// frames another start; the scene's fixed seed makes every other draw repeat.
class CameraFraming : public ::testing::TestWithParam<int> {};

TEST_P(CameraFraming, TheRunnerSitsLowInTheMiddleWithTheMazeAheadInView) {
  Engine::Log::SetConsoleEnabled(false);
  Testing::ShippedScene shipped(GetParam(), "shard-camera-framing");
  Engine::Scene& scene = shipped.Scene;
  scene.Load();
  for (int i = 0; i < 3; ++i) scene.Frame(1.0 / 60.0);
  const Content::GameScene::Objects& o = shipped.O;
  Engine::Camera* camera = scene.System<Engine::RenderRegistry>().MainCamera();
  ASSERT_NE(camera, nullptr) << "the game scene draws through a camera of its own";
  ASSERT_NE(o.Participants->Player(), nullptr);
  const Engine::Vec3 body =
      o.Participants->Player()->GetTransform().Position() + Engine::Vec3(0.0f, 0.9f, 0.0f);

  for (const Engine::Vec2 size : {Engine::Vec2(720, 1280), Engine::Vec2(1280, 720)}) {
    const Engine::Vec3 runner = camera->WorldToScreenPoint(body, size);
    const float fromTop = 1.0f - runner.y / size.y;
    EXPECT_NEAR(runner.x / size.x, 0.5f, 0.02f) << size.x << "x" << size.y;
    EXPECT_GT(fromTop, 0.55f) << size.x << "x" << size.y;
    EXPECT_LT(fromTop, 0.75f) << size.x << "x" << size.y;
    // The next stretch of corridor, 16 m on, and 5 m either side of the runner stay on screen.
    for (const Engine::Vec3 off :
         {Engine::Vec3(0, 0, 16), Engine::Vec3(-5, 0, 0), Engine::Vec3(5, 0, 0)}) {
      const Engine::Vec3 p = camera->WorldToScreenPoint(body + off, size);
      EXPECT_GT(p.z, 0.0f);
      EXPECT_GE(p.x, 0.0f) << size.x << "x" << size.y << " offset " << off.x << "," << off.z;
      EXPECT_LE(p.x, size.x) << size.x << "x" << size.y << " offset " << off.x << "," << off.z;
      EXPECT_LE(p.y, size.y) << size.x << "x" << size.y << " offset " << off.x << "," << off.z;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, CameraFraming, ::testing::Values(1, 7, 20));

}  // namespace
