#pragma once
// The shipped content and the authored game scene, for tests that play the real thing.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "content/ContentLoader.h"
#include "content/GameContent.h"
#include "content/GameScene.h"
#include "engine/Core/Scene.h"
#include "engine/Storage/SettingsStore.h"
#include "game/General/LevelConditionController.h"
#include "game/Participants/AiMovement.h"

namespace Testing {

// Loaded once per test program; broken shipped content fails with the loader's own message.
inline const Content::GameContent& ShippedContent() {
  static const Content::GameContent content{[] {
    Content::ContentSet data;
    Content::ContentReport report;
    if (!Content::ContentLoader::Load(Content::ContentLoader::DefaultRoot(), data, report))
      throw std::runtime_error(report.Errors()[0].ToString());
    return data;
  }()};
  return content;
}

// The authored game scene with `level` stored, its settings in a folder of its own under the
// temp folder (gone again afterwards). The scene is not loaded yet, so a test can size the
// screen or make the scene active first. The scene's random draws and the walkers' (bots'
// and monsters' wander targets) come from a fixed seed, so every run plays the same game.
struct ShippedScene {
  static constexpr uint64_t kSeed = 20261223;
  std::filesystem::path folder;
  Engine::Scene scene;
  std::unique_ptr<Engine::SettingsStore> store;
  Content::GameScene::Objects o;

  ShippedScene(int level, const std::string& folderName)
      : folder(std::filesystem::temp_directory_path() / folderName) {
    std::filesystem::remove_all(folder);
    store = std::make_unique<Engine::SettingsStore>(folder);
    store->SetInt(General::LevelConditionController::LevelKey, level);
    scene.SetSystemRandomSeed(kSeed);
    Participants::AiMovement::SeedRandom(kSeed);
    scene.SetBuilder([this](Engine::Scene& s) {
      o = Content::GameScene::Build(s, ShippedContent());
      o.level->SetSettingsStore(store.get());
    });
  }
  ~ShippedScene() { std::filesystem::remove_all(folder); }
  ShippedScene(const ShippedScene&) = delete;
  ShippedScene& operator=(const ShippedScene&) = delete;
};

}  // namespace Testing
