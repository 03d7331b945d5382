/*
 * Exercises the settings store against real files: values are set, saved and read back by a second
 * store on the same folder, which stands for a restart of the game. The other tests prepare
 * damaged, partial, unreadable or unreachable files and check three things together: the values in
 * memory, the bytes on disk and the lines logged. A damaged file must survive under another name,
 * and a failed save must lose neither the old file nor the new values.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <nlohmann/json.hpp>

#include "engine/Core/Log.h"
#include "engine/Storage/SettingsStore.h"
#include "tests/engine/Storage/TempFolder.h"

namespace Engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class SettingsStoreTest : public ::testing::Test {
 protected:
  // Quiets the console only; LogCapture still receives the lines the tests count.
  void SetUp() override { Log::SetConsoleEnabled(false); }
  void TearDown() override { Log::SetConsoleEnabled(true); }

  // Name of the copy kept of a damaged file, or an empty string if there is none. With several
  // copies it gives the first in sorted order.
  std::string AsideName() const {
    for (const std::string& name : _folder.Names())
      if (name.starts_with("settings.json.damaged-")) return name;
    return {};
  }

  Testing::TempFolder _folder;
  LogCapture _log;
};

TEST_F(SettingsStoreTest, SavedValuesComeBackInANewStore) {
  {
    SettingsStore store(_folder.Path());
    store.SetInt("Level", 7);
    store.SetInt("Min", INT_MIN);
    store.SetInt("Max", INT_MAX);
    // This key needs JSON escapes for the quote, backslash and newline and also holds a non-ASCII
    // letter, so it checks both writing and parsing of keys.
    store.SetInt("quote\" and \\ and \n and ü", -3);
    store.SetInt("Gone", 1);
    store.DeleteKey("Gone");
    store.SetInt("Level", 8);
    ASSERT_TRUE(store.Save());
  }
  SettingsStore again(_folder.Path());
  EXPECT_EQ(again.GetInt("Level"), 8);
  EXPECT_EQ(again.GetInt("Min"), INT_MIN);
  EXPECT_EQ(again.GetInt("Max"), INT_MAX);
  EXPECT_EQ(again.GetInt("quote\" and \\ and \n and ü"), -3);
  EXPECT_FALSE(again.HasKey("Gone"));
  EXPECT_EQ(again.GetInt("Gone", 42), 42);

  const auto json = nlohmann::json::parse(_folder.Read("settings.json"));
  EXPECT_TRUE(json.is_object());
  EXPECT_EQ(json.at("Level"), 8);
  EXPECT_THAT(_folder.Names(), ElementsAre("settings.json"));  // no temp file left behind
  EXPECT_TRUE(_log.Lines().empty());
}

TEST_F(SettingsStoreTest, UnsavedChangesAreNotOnDisk) {
  SettingsStore store(_folder.Path());
  store.SetInt("Level", 2);
  ASSERT_TRUE(store.Save());
  store.SetInt("Level", 3);
  // Reload reads the file again and drops the unsaved 3.
  store.Reload();
  EXPECT_EQ(store.GetInt("Level"), 2);
}

TEST_F(SettingsStoreTest, MissingFileIsAnEmptyStoreAndSaveCreatesTheFolder) {
  const auto nested = _folder.Path() / "not" / "yet";
  SettingsStore store(nested);
  EXPECT_FALSE(store.HasKey("Level"));
  EXPECT_EQ(store.GetInt("Level", 1), 1);
  // Opening and reading a store must not create anything; only Save makes the two missing folder
  // levels.
  EXPECT_FALSE(std::filesystem::exists(nested));
  EXPECT_TRUE(_log.Lines().empty());
  store.SetInt("Level", 1);
  EXPECT_TRUE(store.Save());
  EXPECT_TRUE(std::filesystem::exists(nested / "settings.json"));
}

TEST_F(SettingsStoreTest, DamagedFileIsReportedOnceKeptAsideAndTheStoreStartsEmpty) {
  struct Case {
    std::string Content;
    const char* Reason;
  };
  const std::string deep(100000, '[');
  // The first NUL case has 12 characters before the NUL, hence offset 12; the second has 11. The
  // second also passes its length, 13, because a string built from the bare literal would end at
  // the NUL. The unclosed run of brackets is reported as an array and not as too deep, so the kind
  // of the top-level value is decided before the depth matters.
  const Case cases[] = {
      {"not json at all", "not valid JSON"},
      {"{\"Level\": 3, \"Sound\": 1", "not valid JSON"},  // cut short
      {"[1, 2, 3]", "found array"},
      {"42", "found number"},
      {"\"Level\"", "found string"},
      {"null", "found null"},
      {"", "the file is empty"},
      // Nested far enough to overflow the stack of anything that walks it recursively.
      {"{\"Level\": " + deep + std::string(100000, ']') + "}", "nested more than 32 deep"},
      {deep, "found array"},
      {"{\"Level\": 3}" + std::string(1, '\0') + "{\"Sound\": 1}", "NUL byte at offset 12"},
      {std::string("{\"Level\": 3\0}", 13), "NUL byte at offset 11"},
      {"{\"Level\": 1e400}", "number overflow"},
      {"{\"Level\": 2, \"Other\": -1e400}", "number overflow"},
      {"1e400", "number overflow"},
      {"{\"Level\": 2} {\"Level\": 3}", "not valid JSON"},
      {"{\"Level\": 2, \"Bad\": \"\xff\"}", "not valid JSON"},  // not UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Content.substr(0, 60));
    // A new folder for each case, so the single name expected below can only come from this case.
    Testing::TempFolder f;
    f.Write("settings.json", c.Content);
    // The capture is shared by the whole test; without clearing it, the count of one line would
    // include earlier cases.
    _log.Clear();

    SettingsStore store(f.Path());
    EXPECT_FALSE(store.HasKey("Level"));
    EXPECT_EQ(store.GetInt("Level", 1), 1);
    ASSERT_EQ(_log.Lines().size(), 1u);
    EXPECT_THAT(_log.Lines()[0], HasSubstr((f.Path() / "settings.json").string()));
    EXPECT_THAT(_log.Lines()[0], HasSubstr(c.Reason));

    const auto names = f.Names();
    // One name in total: the damaged file was moved aside, not copied, and no new settings.json
    // was written in its place.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_THAT(names[0], StartsWith("settings.json.damaged-"));
    EXPECT_EQ(f.Read(names[0]), c.Content);
    EXPECT_THAT(_log.Lines()[0], HasSubstr(names[0]));

    // With settings.json gone, a reload and a restart both find a missing file, which is not an
    // error, so the count of log lines stays at one.
    store.Reload();
    SettingsStore restarted(f.Path());
    EXPECT_FALSE(restarted.HasKey("Level"));
    EXPECT_EQ(_log.Lines().size(), 1u);

    store.SetInt("Level", 5);
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(f.Read(names[0]), c.Content);  // saving never touches the copy
  }
}

TEST_F(SettingsStoreTest, KeyThatIsNotAnIntegerIsDroppedAloneAndTheFileKeptAside) {
  // 3000000000 is above INT_MAX (2147483647), and 18446744073709551616 is 2^64, one more than an
  // unsigned 64-bit integer holds. 2.0 and 1e5 are whole numbers but written as floating point, so
  // they are refused too. In the last value the inner "Level" must not be mistaken for the outer
  // one.
  const char* badValues[] = {"1.5",       "\"3\"",         "3000000000", "-3000000000",
                             "true",      "null",          "[1]",        "{\"a\": 1}",
                             "2.0",       "1e5",           "-0.0",       "18446744073709551616",
                             "[[[[1]]]]", "{\"Level\": 2}"};
  for (const char* bad : badValues) {
    SCOPED_TRACE(bad);
    Testing::TempFolder f;
    const std::string content = std::string("{\"Level\": ") + bad + ", \"Sound\": 4}";
    f.Write("settings.json", content);
    _log.Clear();

    SettingsStore store(f.Path());
    EXPECT_FALSE(store.HasKey("Level"));
    EXPECT_EQ(store.GetInt("Sound"), 4);
    // The key that was kept counts as already saved, with no call to Save.
    EXPECT_EQ(store.SavedInt("Sound"), 4);
    ASSERT_EQ(_log.Lines().size(), 1u);
    EXPECT_THAT(_log.Lines()[0], HasSubstr("\"Level\""));
    EXPECT_THAT(_log.Lines()[0], HasSubstr((f.Path() / "settings.json").string()));

    std::string aside;
    // AsideName searches the fixture's folder, while this case lives in its own, so the search is
    // repeated here.
    for (const auto& name : f.Names())
      if (name.starts_with("settings.json.damaged-")) aside = name;
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(f.Read(aside), content);

    // The file was rewritten with the good keys: a restart reports nothing new.
    SettingsStore restarted(f.Path());
    EXPECT_EQ(restarted.GetInt("Sound"), 4);
    EXPECT_EQ(_log.Lines().size(), 1u);
  }
}

TEST_F(SettingsStoreTest, RepeatedKeyKeepsTheLastValueAndTheFileIsKeptAside) {
  const std::string content = "{\"Level\": 3, \"Sound\": 1, \"Level\": 7}";
  _folder.Write("settings.json", content);
  SettingsStore store(_folder.Path());
  EXPECT_EQ(store.GetInt("Level"), 7);
  EXPECT_EQ(store.GetInt("Sound"), 1);
  ASSERT_EQ(_log.Lines().size(), 1u);
  EXPECT_THAT(_log.Lines()[0], HasSubstr("\"Level\" is given more than once"));
  ASSERT_FALSE(AsideName().empty());
  EXPECT_EQ(_folder.Read(AsideName()), content);
  // A restart gives 7 as well, so the value that won is the one on disk.
  EXPECT_EQ(SettingsStore(_folder.Path()).GetInt("Level"), 7);
}

TEST_F(SettingsStoreTest, StrayTempFileFromACrashedSaveIsIgnoredAndReplaced) {
  _folder.Write("settings.json", "{\"Level\": 4}");
  // Cut off in the middle of a key, so parsing it would report damage; the empty log at the end
  // shows that it is never read as settings.
  _folder.Write("settings.json.tmp", "{\"Level\": 9, \"Sou");
  SettingsStore store(_folder.Path());
  EXPECT_EQ(store.GetInt("Level"), 4);
  store.SetInt("Level", 5);
  EXPECT_TRUE(store.Save());
  EXPECT_THAT(_folder.Names(), ElementsAre("settings.json"));
  EXPECT_EQ(SettingsStore(_folder.Path()).GetInt("Level"), 5);
  EXPECT_TRUE(_log.Lines().empty());
}

TEST_F(SettingsStoreTest, FailedSaveLeavesTheOldFileWholeAndKeepsValuesForTheNextTry) {
  for (auto fault :
       {SettingsStore::SaveFault::WhileWriting, SettingsStore::SaveFault::BeforeRename}) {
    SCOPED_TRACE(static_cast<int>(fault));
    Testing::TempFolder f;
    const std::string old = "{\"Level\": 4}";
    f.Write("settings.json", old);
    _log.Clear();

    SettingsStore store(f.Path());
    store.SetInt("Level", 5);
    // The fault hits one save only: the second Save below succeeds without anything being reset.
    store.InjectSaveFaultForTesting(fault);
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(f.Read("settings.json"), old);
    // The temp file is gone too, wherever the save broke off.
    EXPECT_THAT(f.Names(), ElementsAre("settings.json"));
    ASSERT_EQ(_log.Lines().size(), 1u);
    EXPECT_THAT(_log.Lines()[0], HasSubstr("settings.json"));
    EXPECT_THAT(_log.Lines()[0], HasSubstr(store.LastSaveError()));
    EXPECT_EQ(SettingsStore(f.Path()).GetInt("Level"), 4);
    // SavedInt follows the disk and GetInt follows memory, so after a failed save they differ: 4
    // against 5. They agree again once the retry succeeds.
    EXPECT_EQ(store.SavedInt("Level"), 4);

    EXPECT_EQ(store.GetInt("Level"), 5);
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(store.LastSaveError(), "");
    EXPECT_EQ(store.SavedInt("Level"), 5);
    EXPECT_EQ(SettingsStore(f.Path()).GetInt("Level"), 5);
  }
}

TEST_F(SettingsStoreTest, UnreadableFileIsLeftAloneAndNeverSavedOver) {
  // A folder where the file should be: it opens but cannot be read, whoever runs the test.
  std::filesystem::create_directory(_folder.Path() / "settings.json");
  SettingsStore store(_folder.Path());
  EXPECT_FALSE(store.HasKey("Level"));
  store.SetInt("Level", 2);
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(store.SavedInt("Level"), std::nullopt);  // whatever is there is unknown
  EXPECT_TRUE(std::filesystem::is_directory(_folder.Path() / "settings.json"));
  EXPECT_EQ(_log.Count("settings.json"), 2u);  // the read and the refused save
}

TEST_F(SettingsStoreTest, SaveIntoAFolderThatCannotBeCreatedFailsWithoutThrowing) {
  // A regular file in the middle of the path makes creating the folder below it impossible,
  // whatever rights the user has.
  _folder.Write("blocker", "a file, not a folder");
  SettingsStore store(_folder.Path() / "blocker" / "data");
  store.SetInt("Level", 3);
  EXPECT_FALSE(store.Save());
  // One line for opening and saving together.
  ASSERT_EQ(_log.Lines().size(), 1u);
  EXPECT_THAT(_log.Lines()[0], HasSubstr("blocker"));
  EXPECT_THAT(store.LastSaveError(), HasSubstr("cannot create the folder"));
  EXPECT_EQ(store.GetInt("Level"), 3);
  EXPECT_EQ(store.SavedInt("Level"), std::nullopt);
}

}  // namespace
}  // namespace Engine
