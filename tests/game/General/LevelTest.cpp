/*
 * Checks how the level controller picks its starting level, stores the next one and raises its
 * events. LevelRig gives a test its own folder, scene and settings store; Restart stands for a
 * fresh load, so stored values seen after it have come from disk. After a Restart the test has to
 * call Init again, and earlier pointers to Level and Store are no longer valid. A level number of
 * 0 leaves the choice to the store.
 */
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
  std::filesystem::path Folder;
  Engine::Scene Scene;
  std::unique_ptr<Engine::SettingsStore> Store;
  LevelConditionController* Level = nullptr;

  explicit LevelRig(const std::string& name, int levelNumber = 0) {
    Folder = std::filesystem::temp_directory_path() /
             ("shard-level-" + name + "-" +
              std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // Removes what an earlier run may have left, since a stale settings file would change the
    // starting level.
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    Restart(levelNumber);
  }
  ~LevelRig() { std::filesystem::remove_all(Folder); }

  // A new scene load reading the same folder from disk.
  void Restart(int levelNumber = 0) {
    // The old controller goes first because it was given a raw pointer to the store that the next
    // line replaces.
    Scene.Unload();
    Store = std::make_unique<Engine::SettingsStore>(Folder);
    Level = &Scene.CreateObject("Level").AddComponent<LevelConditionController>();
    Level->SetSettingsStore(Store.get());
    Level->SetLevelNumber(levelNumber);
  }
  void WriteFile(const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is written out before
    // Restart reads it.
    std::ofstream(Folder / "settings.json") << text;
    Restart();
  }
};

TEST(LevelConditionController, StoredEntryTable) {
  struct Case {
    std::optional<int64_t> Stored;
    int32_t Expected;
  };
  // An absent, zero or negative entry gives 1; the largest 32-bit value passes through unchanged.
  const Case cases[] = {{std::nullopt, 1},       {0, 1}, {-4, 1}, {1, 1}, {7, 7},
                        {2147483647, 2147483647}};
  for (const Case& c : cases)
    EXPECT_EQ(LevelConditionController::LevelFromStore(c.Stored), c.Expected)
        << (c.Stored ? std::to_string(*c.Stored) : "none");
}

TEST(LevelConditionController, AnEmptyStoreStartsAtLevelOneAndSeedsTheGenerator) {
  LevelRig rig("empty");
  rig.Level->Init();
  EXPECT_EQ(rig.Level->Number(), 1);
  // The generator is seeded with the level number, so a reference seeded with 1 must give the same
  // draws.
  Engine::Random reference(1);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(rig.Scene.GetRandom().Range(0, 1000), reference.Range(0, 1000));
  EXPECT_FALSE(std::filesystem::exists(rig.Folder / "settings.json")) << "reading writes nothing";
}

TEST(LevelConditionController, FinishingStoresTheNextLevelForTheNextLoad) {
  struct Case {
    int Place;
    bool Win;
  };
  // First place is a win and third is not, yet both move on to level 2.
  for (const Case c : {Case{1, true}, Case{3, false}}) {
    LevelRig rig("finish" + std::to_string(c.Place));
    rig.Level->Init();
    std::vector<std::pair<bool, int>> finished;
    rig.Level->Finished.SubscribeFn(
        [&](bool win, int32_t place) { finished.emplace_back(win, place); });
    rig.Level->Finish(c.Place);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], std::make_pair(c.Win, c.Place));
    EXPECT_EQ(rig.Level->Number(), 2);
    rig.Restart();
    rig.Level->Init();
    EXPECT_EQ(rig.Level->Number(), 2) << "saved to disk, not just kept in memory";
  }
}

TEST(LevelConditionController, TheAuthoredNumberWinsOverTheStoredOne) {
  LevelRig rig("authored");
  rig.Store->SetInt("Level", 2);
  // Restart opens a new store from disk, so the value has to be saved first.
  rig.Store->Save();
  rig.Restart(5);
  rig.Level->Init();
  EXPECT_EQ(rig.Level->Number(), 5);
  rig.Level->Finish(2);
  rig.Restart(5);
  rig.Level->Init();
  EXPECT_EQ(rig.Level->Number(), 5);
  // Finishing authored level 5 stores 6, though Number still reports 5 while the authored number
  // is set.
  EXPECT_EQ(rig.Store->GetInt("Level"), 6);
}

TEST(LevelConditionController, DamagedOrNegativeStoredLevelsStartAtOneAndLoseNothing) {
  struct Case {
    const char* Name;
    const char* File;
  };
  // In turn: a negative number, zero, text where a number belongs, and JSON without its closing
  // brace.
  const Case cases[] = {
      {"negative", R"({"Level": -3, "Music": 1})"},
      {"zero", R"({"Level": 0})"},
      {"text", R"({"Level": "seven"})"},
      {"truncated", R"({"Level": 4)"},
  };
  for (const Case& c : cases) {
    LevelRig rig(c.Name);
    rig.WriteFile(c.File);
    rig.Level->Init();
    EXPECT_EQ(rig.Level->Number(), 1) << c.Name;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(rig.Folder)) {
      (void)entry;
      ++files;
    }
    EXPECT_GE(files, 1u) << c.Name << ": the damaged file is still there or kept aside";
    // Of the four files, this one alone has a second setting whose survival can be checked.
    if (std::string(c.Name) == "negative") {
      EXPECT_EQ(rig.Store->GetInt("Music"), 1) << "other settings survive";
      EXPECT_EQ(rig.Store->GetInt("Level"), -3)
          << "the entry itself is left for the player's next finish";
    }
  }
}

TEST(LevelConditionController, BeginRaisesBegun) {
  LevelRig rig("begin");
  rig.Level->Init();
  int begun = 0;
  rig.Level->Begun.SubscribeFn([&] { ++begun; });
  rig.Level->Begin();
  EXPECT_EQ(begun, 1);
}

}  // namespace
