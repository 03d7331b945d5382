// The balance batch against the same races run one by one through the headless command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Balance.h"

namespace {

namespace fs = std::filesystem;

// The process id in the name keeps test processes running side by side out of each other's files.
// Removal sits in the destructor, so it also happens when a failed ASSERT returns early from the
// test.
struct TempDir {
  fs::path Path;
  TempDir() {
    Path = fs::temp_directory_path() / ("shard-balance-test-" + std::to_string(::getpid()));
    fs::remove_all(Path);
    fs::create_directories(Path);
  }
  ~TempDir() { fs::remove_all(Path); }
};

// Hands back the raw status of std::system. Callers compare it with 0, which means the command ran
// and exited successfully.
int Shell(const std::string& command) {
  return std::system(command.c_str());
}

// With exceptions turned off, a missing or malformed file gives a discarded value instead of a
// throw, so callers check is_discarded() before indexing.
nlohmann::json Read(const fs::path& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(in, nullptr, false);
}

TEST(Balance, TheBatchSumsUpTheSameRacesRunByHand) {
  TempDir dir;
  const std::string exe = SHARD_SPRINT_EXE;
  const std::string data = " --data-dir " + (dir.Path / "data").string();
  ASSERT_EQ(Shell(exe + " --balance --levels 1-2 --seeds 2 --idle-seeds 1 --jobs 3 --out " +
                  (dir.Path / "batch").string() + " 2>/dev/null >/dev/null"),
            0);
  const nlohmann::json batch = Read(dir.Path / "batch" / "balance.json");
  ASSERT_FALSE(batch.is_discarded());
  ASSERT_EQ(batch["levels"].size(), 2u);
  EXPECT_TRUE(fs::exists(dir.Path / "batch" / "balance.svg"));

  for (int level = 1; level <= 2; ++level) {
    SCOPED_TRACE(level);
    std::vector<double> seconds;
    int wins = 0, deaths = 0, paid = 0, free = 0;
    double places = 0;
    // These must be the seeds the batch takes for "--seeds 2"; otherwise the two sides would sum
    // up different races.
    for (int seed = 1; seed <= 2; ++seed) {
      const fs::path report =
          dir.Path / ("hand_" + std::to_string(level) + "_" + std::to_string(seed) + ".json");
      ASSERT_EQ(Shell(exe + " --headless --autoplay --seconds 420 --level " +
                      std::to_string(level) + " --seed " + std::to_string(seed) + " --report " +
                      report.string() + data + " >/dev/null 2>&1"),
                0);
      const nlohmann::json r = Read(report);
      ASSERT_FALSE(r.is_discarded());
      EXPECT_EQ(r["seed"], seed);
      // Place 0 stands for an unfinished race here, and player_place is read only when the report
      // says finished.
      const int place = r["finished"].get<bool>() ? r["player_place"].get<int>() : 0;
      wins += place == 1;
      // An unfinished race counts as last place: with four participants it adds 4.
      places += place > 0 ? place : int(r["participants"].size());
      // An unfinished race counts at the full 420 seconds, the same bound passed to the command
      // line above.
      seconds.push_back(place > 0 ? r["game_seconds"].get<double>() : 420.0);
      deaths += r["player_deaths"].get<int>();
      for (const auto& p : r["participants"])
        if (p["bot"].get<bool>()) {
          paid += p["mazes_paid"].get<int>();
          free += p["mazes_opened_free"].get<int>();
        }
    }
    // Sorted so that index 0 is the faster run and index 1 the slower, as the percentile checks
    // below need.
    std::sort(seconds.begin(), seconds.end());
    const nlohmann::json& l = batch["levels"][size_t(level - 1)];
    EXPECT_EQ(l["level"], level);
    EXPECT_EQ(l["runs"], 2);
    EXPECT_EQ(l["idle_runs"], 1);
    EXPECT_NEAR(l["win_rate"].get<double>(), wins / 2.0, 1e-3);
    EXPECT_NEAR(l["mean_place"].get<double>(), places / 2.0, 1e-3);
    // Two runs: the median lies between them, p10 and p90 are the runs themselves.
    EXPECT_NEAR(l["median_seconds"].get<double>(), (seconds[0] + seconds[1]) / 2, 1e-3);
    EXPECT_NEAR(l["p10_seconds"].get<double>(), seconds[0], 1e-3);
    EXPECT_NEAR(l["p90_seconds"].get<double>(), seconds[1], 1e-3);
    EXPECT_NEAR(l["deaths_per_run"].get<double>(), deaths / 2.0, 1e-3);
    // The share is pooled over both runs, not averaged per run: 1 paid of 2 and 3 of 10 give 4/12,
    // not the mean of 0.5 and 0.3. No opened mazes gives 0.
    EXPECT_NEAR(l["bot_self_paid_share"].get<double>(),
                paid + free > 0 ? double(paid) / (paid + free) : 0.0, 1e-3);
    EXPECT_TRUE(l["stuck"].is_array());
  }
}

TEST(Balance, PercentilesAndStuckBotsComeFromTheRightRaces) {
  std::vector<App::BalanceRun> runs;
  for (int i = 1; i <= 10; ++i) {
    App::BalanceRun r;
    r.Level = 4;
    r.Seed = uint64_t(i);
    r.Ok = true;
    r.Participants = 4;
    // Seeds 1 to 7 win, 8 and 9 come second, and 10 gets place 0, meaning unfinished.
    r.PlayerPlace = i <= 7 ? 1 : (i == 10 ? 0 : 2);
    r.PlayerSeconds = 10.0 * i;
    r.BotMazesPaid = 1;
    r.BotMazesFree = 3;
    runs.push_back(r);
  }
  App::BalanceRun idle;
  idle.Level = 4;
  idle.Seed = 9;
  idle.Idle = true;
  idle.Ok = true;
  // The idle run feeds only the stuck list: Runs below stays at 10, and its seed 9 and team come
  // back in the single entry.
  idle.UnfinishedBots = {"Team3"};
  runs.push_back(idle);
  // Ok is left unset, so this run is expected in FailedRuns and in none of the averages.
  App::BalanceRun broken;
  broken.Level = 4;
  runs.push_back(broken);
  const App::BalanceLevel l = App::Balance::Summarise(4, runs);
  EXPECT_EQ(l.Runs, 10);
  EXPECT_EQ(l.FailedRuns, 1);
  EXPECT_DOUBLE_EQ(l.WinRate, 0.7);
  EXPECT_DOUBLE_EQ(l.MeanPlace, (7 * 1 + 2 * 2 + 4) / 10.0);  // the unfinished run counts last
  // Unfinished runs count at the bound: 10..90 s and 420 s.
  EXPECT_DOUBLE_EQ(l.MedianSeconds, 55.0);
  // With ten sorted values p10 is the first and p90 the ninth, while the median averages the fifth
  // and sixth, 50 and 60.
  EXPECT_DOUBLE_EQ(l.P10Seconds, 10.0);
  EXPECT_DOUBLE_EQ(l.P90Seconds, 90.0);
  // Ten runs with 1 paid and 3 free mazes each make 10 of 40.
  EXPECT_DOUBLE_EQ(l.BotSelfPaidShare, 0.25);
  ASSERT_EQ(l.stuck.size(), 1u);
  EXPECT_EQ(l.stuck[0].Seed, 9u);
  EXPECT_EQ(l.stuck[0].Team, "Team3");
}

TEST(Balance, ACommandLineWithoutItsEssentialsIsRefused) {
  // Each row fills all six slots; a shorter one would be padded with null pointers that end up in
  // argv.
  const char* cases[][6] = {
      {"x", "--balance", "--seeds", "3", "--out", "d"},       // no levels
      {"x", "--balance", "--levels", "5-2", "--seeds", "3"},  // backwards range
      {"x", "--balance", "--levels", "1-2", "--seeds", "0"},  // no seeds
  };
  for (const auto& c : cases) {
    std::vector<char*> argv;
    for (const char* a : c) argv.push_back(const_cast<char*>(a));
    App::BalanceOptions options;
    std::string error;
    EXPECT_FALSE(App::Balance::Parse(int(argv.size()), argv.data(), options, error)) << c[3];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
