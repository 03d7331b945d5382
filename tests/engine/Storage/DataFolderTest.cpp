/*
 * Checks how the data folder is chosen from an override, environment variables and a fallback, how
 * command line flags set that override, and that a store built without a folder ends up in the
 * chosen one. The override and the environment belong to the whole process, so each test puts back
 * what it changed: ScopedEnv does it for variables, ClearOverride for the override.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/Core/Log.h"
#include "engine/Storage/DataFolder.h"
#include "engine/Storage/SettingsStore.h"
#include "tests/engine/Storage/TempFolder.h"

namespace Engine {
namespace {

// Sets or unsets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : _name(name) {
    // Copied into a string, since the pointer from getenv may stop being valid once setenv or
    // unsetenv changes the variable.
    if (const char* old = std::getenv(name)) _old = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (_old)
      setenv(_name, _old->c_str(), 1);
    else
      unsetenv(_name);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept and the destructor uses it again, so the name must outlive this
  // object; string literals do.
  const char* _name;
  // Empty optional means the variable was unset before, which is restored with unsetenv and not as
  // an empty value.
  std::optional<std::string> _old;
};

TEST(DataFolder, ResolvesOverrideThenEnvironmentThenXdgThenHome) {
  struct Case {
    const char* Name;
    std::optional<std::string> Override, Env, Xdg, Home;
    std::string Expected;
  };
  const Case cases[] = {
      {"override wins", "/o", "/e", "/x", "/h", "/o"},
      {"environment next", std::nullopt, "/e", "/x", "/h", "/e"},
      {"xdg next", std::nullopt, std::nullopt, "/x", "/h", "/x/shard-sprint"},
      {"relative xdg ignored", std::nullopt, std::nullopt, "rel", "/h",
       "/h/.local/share/shard-sprint"},
      {"empty environment ignored", std::nullopt, "", "", "/h", "/h/.local/share/shard-sprint"},
      {"no home at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "shard-sprint-data"},
  };
  Log::SetConsoleEnabled(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Built anew for each case, so one case's variables are undone before the next begins.
    ScopedEnv env("SHARD_SPRINT_DATA_DIR", c.Env), xdg("XDG_DATA_HOME", c.Xdg),
        home("HOME", c.Home);
    DataFolder::SetOverride(c.Override.value_or(""));
    EXPECT_EQ(DataFolder::Path(), std::filesystem::path(c.Expected));
  }
  DataFolder::ClearOverride();
  Log::SetConsoleEnabled(true);
}

TEST(DataFolder, CommandLineFlagSetsTheOverride) {
  LogCapture log;
  Log::SetConsoleEnabled(false);
  const char* separate[] = {"game", "--headless", "--data-dir", "/tmp/a b"};
  EXPECT_TRUE(DataFolder::ApplyCommandLine(4, separate));
  EXPECT_EQ(DataFolder::Path(), std::filesystem::path("/tmp/a b"));

  const char* joined[] = {"game", "--data-dir=/tmp/c"};
  EXPECT_TRUE(DataFolder::ApplyCommandLine(2, joined));
  EXPECT_EQ(DataFolder::Path(), std::filesystem::path("/tmp/c"));

  // Begins with the same letters as --data-dir but is another flag: the call succeeds and the
  // earlier override /tmp/c stays.
  const char* absent[] = {"game", "--data-directory", "x"};
  EXPECT_TRUE(DataFolder::ApplyCommandLine(3, absent));
  EXPECT_EQ(DataFolder::Path(), std::filesystem::path("/tmp/c"));
  EXPECT_TRUE(log.Lines().empty());

  // The flag is the last argument, so there is no value to take. Like the empty joined form below,
  // it fails, logs a line and leaves the override as it was.
  const char* missing[] = {"game", "--data-dir"};
  EXPECT_FALSE(DataFolder::ApplyCommandLine(2, missing));
  const char* empty[] = {"game", "--data-dir="};
  EXPECT_FALSE(DataFolder::ApplyCommandLine(2, empty));
  EXPECT_EQ(log.Count("--data-dir needs a folder"), 2u);
  EXPECT_EQ(DataFolder::Path(), std::filesystem::path("/tmp/c"));
  DataFolder::ClearOverride();
  Log::SetConsoleEnabled(true);
}

TEST(DataFolder, StoreWithoutAFolderUsesTheEnvironmentFolder) {
  Testing::TempFolder folder;
  ScopedEnv env("SHARD_SPRINT_DATA_DIR", folder.Path().string());
  SettingsStore store;
  store.SetInt("Level", 6);
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(store.FilePath(), folder.Path() / "settings.json");
  // This store is given the folder explicitly, so reading 6 proves the first one wrote there.
  EXPECT_EQ(SettingsStore(folder.Path()).GetInt("Level"), 6);
}

}  // namespace
}  // namespace Engine
