// The shipped camera frames the race as the players need it: the runner in the lower-middle of the
// screen, centred, with the maze ahead in view, on a portrait phone and on a landscape window.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "content/ContentLoader.h"
#include "content/GameScene.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Render/Camera.h"
#include "engine/Render/RenderRegistry.h"
#include "engine/Storage/SettingsStore.h"
#include "game/General/LevelConditionController.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Participants/Player/Player.h"

namespace {

TEST(CameraFraming, TheRunnerSitsLowInTheMiddleWithTheMazeAheadInView) {
  Engine::Log::SetConsoleEnabled(false);
  Content::ContentSet data;
  Content::ContentReport report;
  ASSERT_TRUE(Content::ContentLoader::Load(Content::ContentLoader::DefaultRoot(), data, report));
  const Content::GameContent content(std::move(data));
  const auto folder = std::filesystem::temp_directory_path() / "shard-camera-framing";
  std::filesystem::remove_all(folder);
  Engine::SettingsStore store(folder);
  Engine::Scene scene;
  Content::GameScene::Objects o;
  scene.SetBuilder([&](Engine::Scene& s) {
    o = Content::GameScene::Build(s, content);
    o.level->SetSettingsStore(&store);
  });
  scene.Load();
  for (int i = 0; i < 3; ++i) scene.Frame(1.0 / 60.0);
  Engine::Camera* camera = scene.System<Engine::RenderRegistry>().MainCamera();
  ASSERT_NE(camera, nullptr) << "the game scene draws through a camera of its own";
  ASSERT_NE(o.participants->Player(), nullptr);
  const Engine::Vec3 body = o.participants->Player()->GetTransform().Position() +
                            Engine::Vec3(0.0f, 0.9f, 0.0f);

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
  std::filesystem::remove_all(folder);
}

}  // namespace
