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
  if (data.Levels.size() < size_t(level)) data.Levels.resize(size_t(level), data.Levels.back());
  data.Levels[size_t(level) - 1] = std::move(entry);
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
  std::filesystem::path Folder;
  // Set when the level's configuration is replaced; outlives the scene built from it.
  std::unique_ptr<Content::GameContent> Own;
  Engine::Scene Scene;
  std::unique_ptr<Engine::SettingsStore> Store;
  Content::GameScene::Objects O;

  // `entry`, when given, replaces the shipped configuration of `level`.
  ShippedScene(int level, const std::string& folderName,
               std::optional<General::LevelData> entry = std::nullopt)
      // The process id keeps the tests of one suite, run side by side by ctest, out of each
      // other's folder.
      : Folder(std::filesystem::temp_directory_path() /
               (folderName + "-" + std::to_string(::getpid()))) {
    if (entry) Own = ShippedContentWith(level, std::move(*entry));
    std::filesystem::remove_all(Folder);
    Store = std::make_unique<Engine::SettingsStore>(Folder);
    Store->SetInt(General::LevelConditionController::LevelKey, level);
    Scene.SetSystemRandomSeed(kSeed);
    Scene.System<Participants::WanderRandom>().Seed(kSeed);
    Scene.SetBuilder([this](Engine::Scene& s) {
      O = Content::GameScene::Build(s, Own ? *Own : ShippedContent());
      O.Level->SetSettingsStore(Store.get());
    });
  }
  ~ShippedScene() { std::filesystem::remove_all(Folder); }
  ShippedScene(const ShippedScene&) = delete;
  ShippedScene& operator=(const ShippedScene&) = delete;
};

}  // namespace Testing
