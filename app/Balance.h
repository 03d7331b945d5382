#pragma once
// The designers' balance batch: many headless races per level, run in worker processes (the game
// keeps process-wide singletons, so one race per process is the safe unit), summed up per level
// into balance.json and drawn as balance.svg.
//
//   shard-sprint --balance --levels A-B --seeds N [--idle-seeds M] [--jobs J] [--content DIR]
//                --out DIR
//
// For each level, seeds 1..N are raced with the autopilot playing and seeds 1..M (default N)
// with the player standing; the standing races find the stuck bots (not home within
// kIdleBoundSeconds).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace App {

struct BalanceOptions {
  int FirstLevel = 0;  // [Limits: 1 <= first <= last]
  int LastLevel = 0;
  int Seeds = 0;       // [Limits: >= 1]
  int IdleSeeds = -1;  // -1: as many as seeds; 0: no standing races
  int Jobs = 0;        // worker processes at once; 0: one per core
  std::filesystem::path ContentRoot;
  std::filesystem::path OutDir;
};

// What the batch needs of one race, read from a headless report.
struct BalanceRun {
  int Level = 0;
  uint64_t Seed = 0;
  bool Idle = false;
  bool Ok = false;      // the worker ran and its report could be read
  int PlayerPlace = 0;  // 0: not finished
  double PlayerSeconds = -1.0;
  int PlayerDeaths = 0;
  int Participants = 0;
  int BotMazesPaid = 0;
  int BotMazesFree = 0;
  std::vector<std::string> UnfinishedBots;  // teams
};

struct BalanceLevel {
  int Level = 0;
  int Runs = 0;                // autopilot races that reported
  int IdleRuns = 0;            // standing races that reported
  int FailedRuns = 0;          // workers that crashed or wrote no report
  double WinRate = 0.0;        // share of autopilot races won
  double MeanPlace = 0.0;      // unfinished counts as last
  double MedianSeconds = 0.0;  // of the autopilot's finishes (unfinished: the bound)
  double P10Seconds = 0.0;
  double P90Seconds = 0.0;
  double DeathsPerRun = 0.0;      // the autopilot's
  double BotSelfPaidShare = 0.0;  // of the mazes the bots left, those their own payments opened
  struct Stuck {
    uint64_t Seed;
    std::string Team;
  };
  std::vector<Stuck> stuck;  // from the standing races
};

class Balance {
 public:
  static constexpr double kAutoplayBoundSeconds = 420.0;
  static constexpr double kIdleBoundSeconds = 300.0;

  // True when argv asks for the batch (it has --balance).
  static bool Wanted(int argc, char** argv);
  // On a malformed command line returns false with the reason in `error`.
  static bool Parse(int argc, char** argv, BalanceOptions& out, std::string& error);
  static const char* Usage();
  // Runs the batch with `executable` as the worker program and writes the two files. Returns the
  // process exit code.
  static int Run(const BalanceOptions& options, const std::filesystem::path& executable);

  // Reads one headless report; false when it is missing or malformed.
  static bool ReadReport(const std::filesystem::path& file, BalanceRun& out);
  static BalanceLevel Summarise(int level, const std::vector<BalanceRun>& runs);
  static std::string ToJson(const std::vector<BalanceLevel>& levels);
  static std::string ToSvg(const std::vector<BalanceLevel>& levels);
};

}  // namespace App
