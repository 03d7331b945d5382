// The game's executable run as a user runs it, in a scratch folder with a scratch home, so that
// nothing here can reach the real per-user data folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/engine/Storage/TempFolder.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

struct Ran {
  int ExitCode = -1;
  std::string Output;  // stdout and stderr together
};

// Runs the game with `args` (already shell-quoted where needed) from `folder`, whose "home"
// subfolder stands in for the user's home.
Ran RunGame(const fs::path& folder, const std::string& args) {
  fs::create_directories(folder / "home");
  const std::string command =
      "cd '" + folder.string() + "' && env HOME='" + (folder / "home").string() +
      "' XDG_DATA_HOME= SHARD_SPRINT_DATA_DIR= '" SHARD_SPRINT_EXE "' " + args + " 2>&1";
  Ran ran;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return ran;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) ran.Output.append(buffer, n);
  const int status = pclose(pipe);
  ran.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return ran;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t EntriesUnder(const fs::path& folder) {
  size_t n = 0;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it)
    ++n;
  return n;
}

TEST(CommandLine, AnEmptyDataFolderIsAUsageErrorAndTouchesNothing) {
  for (const char* flag : {"--data-dir ''", "--data-dir="}) {
    SCOPED_TRACE(flag);
    Engine::Testing::TempFolder scratch;
    const Ran ran =
        RunGame(scratch.Path(), std::string("--headless --autoplay --frames 5 ") + flag);
    EXPECT_EQ(ran.ExitCode, 64) << ran.Output;
    EXPECT_THAT(ran.Output, HasSubstr("--data-dir needs a folder"));
    EXPECT_THAT(ran.Output, Not(HasSubstr("headless:")));  // nothing was played
    EXPECT_EQ(EntriesUnder(scratch.Path()), 1u) << "only the empty home folder";
  }
}

TEST(CommandLine, ProgressThatCannotBeWrittenFailsTheRunAndTheReportSaysWhatTheDiskHolds) {
  struct Case {
    const char* Name;
    // Lays out the scratch folder and returns the data folder to give the game.
    fs::path (*Prepare)(const fs::path& scratch);
    bool Stored;
    nlohmann::json StoredAfter;
    const char* Reason;  // in the summary when not stored
  };
  const Case cases[] = {
      {"writable", [](const fs::path& s) { return s / "data"; }, true, 2, ""},
      // A folder whose parent is a file cannot be made, whoever runs the game (root included).
      {"parent is a file",
       [](const fs::path& s) {
         std::ofstream(s / "file") << "x";
         return s / "file" / "data";
       },
       false, nullptr, "Not a directory"},
      // The temp file's name is taken by a folder: the old file stays, and is what the disk holds.
      {"save cannot be made",
       [](const fs::path& s) {
         fs::create_directories(s / "data" / "settings.json.tmp");
         std::ofstream(s / "data" / "settings.json") << "{\"Level\": 1}";
         return s / "data";
       },
       false, 1, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Engine::Testing::TempFolder scratch;
    const fs::path data = c.Prepare(scratch.Path());
    const fs::path report = scratch.Path() / "report.json";
    const Ran ran =
        RunGame(scratch.Path(), "--headless --autoplay --level 1 --seed 3 --data-dir '" +
                                    data.string() + "' --report '" + report.string() + "'");
    EXPECT_EQ(ran.ExitCode, c.Stored ? 0 : 1) << ran.Output;
    const auto json = nlohmann::json::parse(ReadFile(report), nullptr, false);
    ASSERT_TRUE(json.is_object()) << ReadFile(report);
    EXPECT_EQ(json.at("finished"), true);
    EXPECT_EQ(json.at("stored"), c.Stored);
    EXPECT_EQ(json.at("stored_level_after"), c.StoredAfter);
    if (c.Stored) {
      EXPECT_THAT(ran.Output, HasSubstr("; stored level 2"));
      continue;
    }
    EXPECT_THAT(ran.Output, Not(HasSubstr("stored level")));
    EXPECT_THAT(ran.Output, HasSubstr("progress NOT stored"));
    EXPECT_THAT(ran.Output, HasSubstr((data / "settings.json").string()));
    EXPECT_THAT(ran.Output, HasSubstr(c.Reason));
  }
}

TEST(CommandLine, LevelsInARowMoveTheStoredNumberOnAndReportEachLevel) {
  Engine::Testing::TempFolder scratch;
  const fs::path data = scratch.Path() / "data";
  const fs::path report = scratch.Path() / "report.json";
  const Ran ran =
      RunGame(scratch.Path(), "--headless --autoplay --levels 3 --seed 3 --data-dir '" +
                                  data.string() + "' --report '" + report.string() + "'");
  ASSERT_EQ(ran.ExitCode, 0) << ran.Output;
  const auto json = nlohmann::json::parse(ReadFile(report), nullptr, false);
  ASSERT_TRUE(json.is_object()) << ReadFile(report);
  ASSERT_EQ(json.size(), 1u);
  const auto& levels = json.at("levels");
  ASSERT_EQ(levels.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(levels[i].at("level"), i + 1);
    EXPECT_EQ(levels[i].at("finished"), true);
    EXPECT_EQ(levels[i].at("stored"), true);
    EXPECT_EQ(levels[i].at("stored_level_after"), i + 2);
    EXPECT_GT(levels[i].at("frames").get<int>(), 0);
  }
  EXPECT_EQ(nlohmann::json::parse(ReadFile(data / "settings.json")).at("Level"), 4);
  EXPECT_THAT(ran.Output, HasSubstr("level 3: finished"));
}

}  // namespace
