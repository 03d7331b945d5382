#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Core/Random.h"
#include "engine/Core/Scene.h"
#include "engine/Storage/SettingsStore.h"
#include "game/General/LevelConditionController.h"

namespace {

using General::LevelConditionController;

// A level controller over a store in its own folder, as a fresh install would have.
struct LevelRig {
  std::filesystem::path folder;
  Engine::Scene scene;
  std::unique_ptr<Engine::SettingsStore> store;
  LevelConditionController* level = nullptr;

  explicit LevelRig(const std::string& name, int levelNumber = 0) {
    folder = std::filesystem::temp_directory_path() /
             ("shard-level-" + name + "-" +
              std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Restart(levelNumber);
  }
  ~LevelRig() { std::filesystem::remove_all(folder); }

  // A new scene load reading the same folder from disk.
  void Restart(int levelNumber = 0) {
    scene.Unload();
    store = std::make_unique<Engine::SettingsStore>(folder);
    level = &scene.CreateObject("Level").AddComponent<LevelConditionController>();
    level->SetSettingsStore(store.get());
    level->SetLevelNumber(levelNumber);
  }
  void WriteFile(const std::string& text) {
    std::ofstream(folder / "settings.json") << text;
    Restart();
  }
};

TEST(LevelConditionController, StoredEntryTable) {
  struct Case {
    std::optional<int64_t> stored;
    int32_t expected;
  };
  const Case cases[] = {{std::nullopt, 1},       {0, 1}, {-4, 1}, {1, 1}, {7, 7},
                        {2147483647, 2147483647}};
  for (const Case& c : cases)
    EXPECT_EQ(LevelConditionController::LevelFromStore(c.stored), c.expected)
        << (c.stored ? std::to_string(*c.stored) : "none");
}

TEST(LevelConditionController, AnEmptyStoreStartsAtLevelOneAndSeedsTheGenerator) {
  LevelRig rig("empty");
  rig.level->Init();
  EXPECT_EQ(rig.level->Number(), 1);
  Engine::Random reference(1);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(rig.scene.GetRandom().Range(0, 1000), reference.Range(0, 1000));
  EXPECT_FALSE(std::filesystem::exists(rig.folder / "settings.json")) << "reading writes nothing";
}

TEST(LevelConditionController, FinishingStoresTheNextLevelForTheNextLoad) {
  struct Case {
    int place;
    bool win;
  };
  for (const Case c : {Case{1, true}, Case{3, false}}) {
    LevelRig rig("finish" + std::to_string(c.place));
    rig.level->Init();
    std::vector<std::pair<bool, int>> finished;
    rig.level->Finished.SubscribeFn(
        [&](bool win, int32_t place) { finished.emplace_back(win, place); });
    rig.level->Finish(c.place);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], std::make_pair(c.win, c.place));
    EXPECT_EQ(rig.level->Number(), 2);
    rig.Restart();
    rig.level->Init();
    EXPECT_EQ(rig.level->Number(), 2) << "saved to disk, not just kept in memory";
  }
}

TEST(LevelConditionController, TheAuthoredNumberWinsOverTheStoredOne) {
  LevelRig rig("authored");
  rig.store->SetInt("Level", 2);
  rig.store->Save();
  rig.Restart(5);
  rig.level->Init();
  EXPECT_EQ(rig.level->Number(), 5);
  rig.level->Finish(2);
  rig.Restart(5);
  rig.level->Init();
  EXPECT_EQ(rig.level->Number(), 5);
  EXPECT_EQ(rig.store->GetInt("Level"), 6);
}

TEST(LevelConditionController, DamagedOrNegativeStoredLevelsStartAtOneAndLoseNothing) {
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {
      {"negative", R"({"Level": -3, "Music": 1})"},
      {"zero", R"({"Level": 0})"},
      {"text", R"({"Level": "seven"})"},
      {"truncated", R"({"Level": 4)"},
  };
  for (const Case& c : cases) {
    LevelRig rig(c.name);
    rig.WriteFile(c.file);
    rig.level->Init();
    EXPECT_EQ(rig.level->Number(), 1) << c.name;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(rig.folder)) {
      (void)entry;
      ++files;
    }
    EXPECT_GE(files, 1u) << c.name << ": the damaged file is still there or kept aside";
    if (std::string(c.name) == "negative") {
      EXPECT_EQ(rig.store->GetInt("Music"), 1) << "other settings survive";
      EXPECT_EQ(rig.store->GetInt("Level"), -3)
          << "the entry itself is left for the player's next finish";
    }
  }
}

TEST(LevelConditionController, BeginRaisesBegun) {
  LevelRig rig("begin");
  rig.level->Init();
  int begun = 0;
  rig.level->Begun.SubscribeFn([&] { ++begun; });
  rig.level->Begin();
  EXPECT_EQ(begun, 1);
}

}  // namespace
