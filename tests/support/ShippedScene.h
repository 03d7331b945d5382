#pragma once
// The shipped content and the authored game scene, for tests that play the real thing.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "content/ContentLoader.h"
#include "content/GameContent.h"
#include "content/GameScene.h"
#include "engine/Core/Scene.h"
#include "engine/Storage/SettingsStore.h"
#include "game/General/LevelConditionController.h"
#include "game/General/LevelData.h"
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

// The shipped content with the configuration of level `level` replaced by `entry`, for tests
// built on one level's shape (how many mazes, what the first portal costs) rather than on the
// tuned curve, which designers move freely.
inline std::unique_ptr<Content::GameContent> ShippedContentWith(int level,
                                                                General::LevelData entry) {
  Content::ContentSet data = ShippedContent().Data();
  if (level < 1) throw std::invalid_argument("levels count from 1");
  if (data.levels.size() < size_t(level)) data.levels.resize(size_t(level), data.levels.back());
  data.levels[size_t(level) - 1] = std::move(entry);
  return std::make_unique<Content::GameContent>(std::move(data));
}

// Two mazes, the first portals costing 8 and the second 12, one monster each.
inline General::LevelData TwoMazeLevel() {
  return {15.0f, 6.6f, 2, {{8, false}, {12, false}}};
}

// The authored game scene with `level` stored, its settings in a folder of its own under the
// temp folder (gone again afterwards). The scene is not loaded yet, so a test can size the
// screen first. The scene's random draws and the walkers' (bots' and monsters' wander targets)
// come from a fixed seed, so every run plays the same game.
struct ShippedScene {
  static constexpr uint64_t kSeed = 20261223;
  std::filesystem::path folder;
  // Set when the level's configuration is replaced; outlives the scene built from it.
  std::unique_ptr<Content::GameContent> own;
  Engine::Scene scene;
  std::unique_ptr<Engine::SettingsStore> store;
  Content::GameScene::Objects o;

  // `entry`, when given, replaces the shipped configuration of `level`.
  ShippedScene(int level, const std::string& folderName,
               std::optional<General::LevelData> entry = std::nullopt)
      // The process id keeps the tests of one suite, run side by side by ctest, out of each
      // other's folder.
      : folder(std::filesystem::temp_directory_path() /
               (folderName + "-" + std::to_string(::getpid()))) {
    if (entry) own = ShippedContentWith(level, std::move(*entry));
    std::filesystem::remove_all(folder);
    store = std::make_unique<Engine::SettingsStore>(folder);
    store->SetInt(General::LevelConditionController::LevelKey, level);
    scene.SetSystemRandomSeed(kSeed);
    scene.System<Participants::WanderRandom>().Seed(kSeed);
    scene.SetBuilder([this](Engine::Scene& s) {
      o = Content::GameScene::Build(s, own ? *own : ShippedContent());
      o.level->SetSettingsStore(store.get());
    });
  }
  ~ShippedScene() { std::filesystem::remove_all(folder); }
  ShippedScene(const ShippedScene&) = delete;
  ShippedScene& operator=(const ShippedScene&) = delete;
};

}  // namespace Testing
