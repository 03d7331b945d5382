/*
 * Plans a grid of level, seed and mode, races each cell in a child process of the same game, and
 * condenses the reports into one row per level. Run drives it: it builds the job list, keeps a
 * limited number of workers alive through Spawn, and passes the report of a worker that exits with
 * 0 to ReadReport. The jobs and results vectors share their indices, and the map of running pids
 * holds that index, so workers may end in any order. After the last race Summarise groups the
 * results by level, and ToJson and ToSvg turn the same summaries into text. Parse has to run
 * first, because it replaces the "same as seeds" default with a real count.
 */
#include "app/Balance.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string_view>
#include <thread>

#include "app/AppOptions.h"
#include "content/ContentLoader.h"

// POSIX leaves the declaration of environ to the program. Spawn hands it on so that the workers
// inherit this process's environment.
extern char** environ;

namespace App {

namespace fs = std::filesystem;

namespace {

// Nearest rank: the smallest value with at least `share` of the values at or below it.
double Percentile(const std::vector<double>& sorted, double share) {
  // The input must be sorted ascending. With 5 values, a share of 0.1 gives rank ceil(0.5) = 1 and
  // index 0, and 0.9 gives ceil(4.5) = 5 and index 4.
  if (sorted.empty()) return 0.0;
  const double rank = std::ceil(share * double(sorted.size()));
  // A share of 0 has rank 0, and subtracting 1 from that as size_t would wrap around, hence the
  // separate case. The min keeps a share above 1 on the last element.
  const size_t index = rank < 1.0 ? 0 : std::min(sorted.size() - 1, size_t(rank) - 1);
  return sorted[index];
}

// Also needs ascending input. An even count averages the two middle values: of 4 values, those at
// index 1 and 2.
double Median(const std::vector<double>& sorted) {
  if (sorted.empty()) return 0.0;
  const size_t n = sorted.size();
  return n % 2 == 1 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
}

struct Job {
  int Level;
  uint64_t Seed;
  bool Idle;
  fs::path Report;
};

// Level, seed and mode together make the name unique within a batch, so workers running side by
// side write to different files, such as idle_4_2.json and auto_4_2.json.
fs::path ReportPath(const fs::path& runs, int level, uint64_t seed, bool idle) {
  return runs / ((idle ? "idle_" : "auto_") + std::to_string(level) + "_" + std::to_string(seed) +
                 ".json");
}

// Starts one worker and returns its pid without waiting, or -1 when it could not be started. The
// caller has to collect the child with waitpid.
pid_t Spawn(const fs::path& executable, const Job& job, const BalanceOptions& options,
            const fs::path& runs) {
  const std::string level = std::to_string(job.Level);
  const std::string seed = std::to_string(job.Seed);
  const std::string seconds =
      std::to_string(int(job.Idle ? Balance::kIdleBoundSeconds : Balance::kAutoplayBoundSeconds));
  // Each race keeps its stored level and analytics to itself, out of the player's folder.
  const std::string data =
      (runs / "data" / ((job.Idle ? "idle_" : "auto_") + level + "_" + seed)).string();
  const std::string exe = executable.string();
  const std::string content = options.ContentRoot.string();
  const std::string report = job.Report.string();
  // These strings own the characters that argv points into, so the vector must stay unchanged and
  // alive until posix_spawn has returned.
  std::vector<std::string> args = {exe,        "--headless", job.Idle ? "--idle" : "--autoplay",
                                   "--level",  level,        "--seed",
                                   seed,       "--seconds",  seconds,
                                   "--report", report,       "--content",
                                   content,    "--data-dir", data};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // The argument array of posix_spawn ends at a null pointer; there is no separate count.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The workers' own summary lines would bury the progress line.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // The executable is taken as a path, with no search through PATH. Failure comes back as the
  // return value rather than through errno. Only stdout is redirected, so what a worker prints to
  // stderr still shows.
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// JSON has no notation for NaN or infinity, so those become null. Otherwise the decimals are
// fixed: 0.5 becomes 0.500 by default and 1 with... no decimals rounds to a whole number.
std::string Number(double value, int decimals = 3) {
  if (!std::isfinite(value)) return "null";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

bool Balance::Wanted(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--balance") return true;
  return false;
}

const char* Balance::Usage() {
  return "       shard-sprint --balance --levels A-B --seeds N [--idle-seeds M] [--jobs J]\n"
         "                    [--content DIR] --out DIR\n";
}

// Resets `out` before reading, so nothing from an earlier call remains. When it returns false,
// `out` may be partly filled and should not be used.
bool Balance::Parse(int argc, char** argv, BalanceOptions& out, std::string& error) {
  out = BalanceOptions{};
  out.ContentRoot = Content::ContentLoader::DefaultRoot();
  bool levels = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string_view v;
    // Fetches the value after the current option and moves `i` onto it, so the loop does not then
    // read the value as an option of its own.
    auto value = [&] {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    // Nothing to store, but the branch is needed: without it the batch's own switch would end up
    // in the unknown-argument error.
    if (arg == "--balance") {
    } else if (arg == "--data-dir") {
      if (!value()) return false;  // applied by the storage layer
    } else if (arg == "--levels") {
      if (!value()) return false;
      // "3-7" splits into 3 and 7. Without a dash, find gives npos, so both parts are the whole
      // text and "5" means levels 5 to 5.
      const size_t dash = v.find('-');
      const std::string_view first = v.substr(0, dash);
      const std::string_view last = dash == std::string_view::npos ? v : v.substr(dash + 1);
      if (!ParseNumber(first, out.FirstLevel) || !ParseNumber(last, out.LastLevel) ||
          out.FirstLevel < 1 || out.LastLevel < out.FirstLevel || out.LastLevel > 10000) {
        error = "--levels needs A-B with 1 <= A <= B <= 10000 (or one level number)";
        return false;
      }
      levels = true;
    } else if (arg == "--seeds" || arg == "--idle-seeds" || arg == "--jobs") {
      if (!value()) return false;
      int n = 0;
      // Zero is meaningful for the other two options: no standing races for --idle-seeds, one
      // worker per core for --jobs. A batch without autopilot seeds is refused.
      const int least = arg == "--seeds" ? 1 : 0;
      if (!ParseNumber(v, n) || n < least || n > 100000) {
        error = std::string(arg) + " needs a whole number from " + std::to_string(least);
        return false;
      }
      (arg == "--seeds" ? out.Seeds : arg == "--jobs" ? out.Jobs : out.IdleSeeds) = n;
    } else if (arg == "--content") {
      if (!value()) return false;
      out.ContentRoot = std::string(v);
    } else if (arg == "--out") {
      if (!value()) return false;
      out.OutDir = std::string(v);
    } else {
      error = "unknown argument for --balance: " + std::string(arg);
      return false;
    }
  }
  // Seeds starts at 0 and a given value is at least 1, so a value below 1 here means the option
  // was missing.
  if (!levels || out.Seeds < 1 || out.OutDir.empty()) {
    error = "--balance needs --levels A-B, --seeds N and --out DIR";
    return false;
  }
  // Settled after the loop so that the order of --seeds and --idle-seeds on the command line does
  // not matter.
  if (out.IdleSeeds < 0) out.IdleSeeds = out.Seeds;
  return true;
}

// Fills in what the report knows; Seed and Idle are left to the caller, which has them from the
// job. Ok is set last, after all fields were read, so a false return can leave `out` partly
// overwritten.
bool Balance::ReadReport(const fs::path& file, BalanceRun& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // The false argument turns off parse exceptions; broken text yields a discarded value, tested on
  // the next line. Missing keys and wrong types still throw from at() and get(), which the catch
  // below turns into false.
  const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded() || !json.is_object() || !json.contains("participants")) return false;
  try {
    out.Level = json.at("level").get<int>();
    // Place 0 stands for "not finished" from here on, and the seconds on the next line follow it:
    // an unfinished race gets -1.
    out.PlayerPlace = json.at("finished").get<bool>() ? json.at("player_place").get<int>() : 0;
    out.PlayerSeconds = out.PlayerPlace > 0 ? json.at("game_seconds").get<double>() : -1.0;
    out.PlayerDeaths = json.at("player_deaths").get<int>();
    out.Participants = 0;
    out.BotMazesPaid = out.BotMazesFree = 0;
    out.UnfinishedBots.clear();
    for (const nlohmann::json& p : json.at("participants")) {
      ++out.Participants;
      // The player counts as a participant, but the maze counts and the unfinished list are about
      // bots.
      if (!p.at("bot").get<bool>()) continue;
      out.BotMazesPaid += p.at("mazes_paid").get<int>();
      out.BotMazesFree += p.at("mazes_opened_free").get<int>();
      if (p.at("place").get<int>() == 0)
        out.UnfinishedBots.push_back(p.at("team").get<std::string>());
    }
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  out.Ok = true;
  return true;
}

// Goes through the results of the whole batch and picks out one level. A result needs its Level
// set even when the race failed, or the failure would be counted nowhere.
BalanceLevel Balance::Summarise(int level, const std::vector<BalanceRun>& runs) {
  BalanceLevel s;
  s.Level = level;
  std::vector<double> seconds;
  int wins = 0, deaths = 0, paid = 0, free = 0;
  double places = 0.0;
  for (const BalanceRun& r : runs) {
    if (r.Level != level) continue;
    // Tested before Idle, so failed races of both modes land in FailedRuns and stay out of the
    // averages.
    if (!r.Ok) {
      ++s.FailedRuns;
      continue;
    }
    if (r.Idle) {
      ++s.IdleRuns;
      for (const std::string& team : r.UnfinishedBots) s.stuck.push_back({r.Seed, team});
      continue;
    }
    ++s.Runs;
    wins += r.PlayerPlace == 1 ? 1 : 0;
    // An unfinished race counts as last place, 4 in a field of 4. The max keeps the place at 1 or
    // more when the report lists no participants.
    places += r.PlayerPlace > 0 ? r.PlayerPlace : std::max(1, r.Participants);
    // An unfinished race enters with the time bound instead of being dropped, which would make a
    // hard level look quick. Times of 100, 120 and one unfinished give a median of 120 and a p90
    // of 420.
    seconds.push_back(r.PlayerPlace > 0 ? r.PlayerSeconds : kAutoplayBoundSeconds);
    deaths += r.PlayerDeaths;
    paid += r.BotMazesPaid;
    free += r.BotMazesFree;
  }
  // Median and Percentile both index by position and rely on this order.
  std::sort(seconds.begin(), seconds.end());
  if (s.Runs > 0) {
    s.WinRate = double(wins) / s.Runs;
    s.MeanPlace = places / s.Runs;
    s.DeathsPerRun = double(deaths) / s.Runs;
  }
  s.MedianSeconds = Median(seconds);
  s.P10Seconds = Percentile(seconds, 0.1);
  s.P90Seconds = Percentile(seconds, 0.9);
  // With 3 mazes paid and 1 opened free the share is 0.75. A level where neither happened gets 0
  // instead of a division by zero.
  s.BotSelfPaidShare = paid + free > 0 ? double(paid) / double(paid + free) : 0.0;
  return s;
}

std::string Balance::ToJson(const std::vector<BalanceLevel>& levels) {
  std::string out = "{\n  \"levels\": [";
  for (size_t i = 0; i < levels.size(); ++i) {
    const BalanceLevel& l = levels[i];
    std::string stuck;
    for (const BalanceLevel::Stuck& st : l.stuck)
      stuck += std::string(stuck.empty() ? "" : ", ") + "{\"seed\": " + std::to_string(st.Seed) +
               ", \"team\": \"" + st.Team + "\"}";
    // The comma goes before an entry, not after it, so the list has no trailing comma, which JSON
    // forbids.
    out += std::string(i ? "," : "") + "\n    {\"level\": " + std::to_string(l.Level) +
           ", \"runs\": " + std::to_string(l.Runs) +
           ", \"idle_runs\": " + std::to_string(l.IdleRuns) +
           ", \"failed_runs\": " + std::to_string(l.FailedRuns) +
           ", \"win_rate\": " + Number(l.WinRate) + ", \"mean_place\": " + Number(l.MeanPlace) +
           ", \"median_seconds\": " + Number(l.MedianSeconds) +
           ", \"p10_seconds\": " + Number(l.P10Seconds) +
           ", \"p90_seconds\": " + Number(l.P90Seconds) +
           ", \"deaths_per_run\": " + Number(l.DeathsPerRun) +
           ", \"bot_self_paid_share\": " + Number(l.BotSelfPaidShare) + ", \"stuck\": [" + stuck +
           "]}";
  }
  out += std::string(levels.empty() ? "" : "\n  ") + "]\n}\n";
  return out;
}

std::string Balance::ToSvg(const std::vector<BalanceLevel>& levels) {
  // Two panels over the same level axis: win rate on top, median duration below, each with the
  // band the levels are tuned to shaded behind the line.
  constexpr double kWidth = 900, kPanel = 260, kLeft = 70, kRight = 20, kTop = 40, kGap = 70;
  // Counting an empty batch as one level keeps the step width below from dividing by zero.
  const size_t n = std::max<size_t>(1, levels.size());
  const double plot = kWidth - kLeft - kRight;
  // The plot is 900 - 70 - 20 = 810 wide. Ten levels get 81 each, and the first is centred at 70 +
  // 40.5 = 110.5.
  const double step = plot / double(n);
  auto x = [&](size_t i) { return kLeft + step * (double(i) + 0.5); };
  // The floor of 160 leaves room for the 150-second top of the target band; slower levels stretch
  // the axis to 5 % above the largest p90.
  double maxSeconds = 160.0;
  for (const BalanceLevel& l : levels) maxSeconds = std::max(maxSeconds, l.P90Seconds * 1.05);
  const double height = kTop + 2 * kPanel + kGap + 60;
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(kWidth, 0) +
                    "\" height=\"" + Number(height, 0) +
                    "\" font-family=\"sans-serif\" font-size=\"12\">\n"
                    "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  // y0 and y1 are fractions of the panel height measured from the bottom, while SVG counts y
  // downwards, hence 1 - y1 for the upper edge. The columns run from `from` up to but not
  // including `to`.
  auto band = [&](double top, double y0, double y1, size_t from, size_t to, const char* colour) {
    svg += "<rect x=\"" + Number(kLeft + step * double(from), 1) + "\" y=\"" +
           Number(top + kPanel * (1 - y1), 1) + "\" width=\"" +
           Number(step * double(to - from), 1) + "\" height=\"" + Number(kPanel * (y1 - y0), 1) +
           "\" fill=\"" + colour + "\" opacity=\"0.35\"/>\n";
  };
  // Levels in the batch that fall in [first, last], as index ranges.
  auto indices = [&](int first, int last, size_t& from, size_t& to) {
    // Relies on ascending levels, as Run supplies them. For levels 8 to 12 and the range 10 to 30
    // this gives from = 2 and to = 5.
    from = to = 0;
    bool any = false;
    for (size_t i = 0; i < levels.size(); ++i)
      if (levels[i].Level >= first && levels[i].Level <= last) {
        if (!any) from = i;
        to = i + 1;
        any = true;
      }
    return any;
  };
  auto axes = [&](double top, const std::string& title, double maxValue, const char* unit) {
    svg += "<text x=\"" + Number(kLeft, 0) + "\" y=\"" + Number(top - 12, 0) +
           "\" font-size=\"15\" font-weight=\"bold\">" + title + "</text>\n";
    for (int t = 0; t <= 4; ++t) {
      const double y = top + kPanel * (1 - t / 4.0);
      svg += "<line x1=\"" + Number(kLeft, 0) + "\" x2=\"" + Number(kWidth - kRight, 0) +
             "\" y1=\"" + Number(y, 1) + "\" y2=\"" + Number(y, 1) +
             "\" stroke=\"#ccc\"/>\n<text x=\"" + Number(kLeft - 6, 0) + "\" y=\"" +
             Number(y + 4, 1) + "\" text-anchor=\"end\">" + Number(maxValue * t / 4.0, 0) + unit +
             "</text>\n";
    }
    // Above 40 levels only every fifth is labelled, so the numbers do not run into each other.
    for (size_t i = 0; i < levels.size(); ++i)
      if (levels.size() <= 40 || i % 5 == 0)
        svg += "<text x=\"" + Number(x(i), 1) + "\" y=\"" + Number(top + kPanel + 16, 0) +
               "\" text-anchor=\"middle\">" + std::to_string(levels[i].Level) + "</text>\n";
  };
  auto line = [&](double top, const std::vector<double>& values, double maxValue,
                  const char* colour) {
    std::string points;
    for (size_t i = 0; i < values.size(); ++i) {
      const double y = top + kPanel * (1 - std::clamp(values[i] / maxValue, 0.0, 1.0));
      points += Number(x(i), 1) + "," + Number(y, 1) + " ";
      svg += "<circle cx=\"" + Number(x(i), 1) + "\" cy=\"" + Number(y, 1) +
             "\" r=\"3.5\" fill=\"" + colour + "\"/>\n";
    }
    svg += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + colour +
           "\" stroke-width=\"2\"/>\n";
  };

  // SVG paints in document order: the bands come first, then grid lines, then bars and curves, so
  // that the shading stays behind the data.
  const double top1 = kTop, top2 = kTop + kPanel + kGap;
  size_t from = 0, to = 0;
  if (indices(1, 3, from, to)) band(top1, 0.85, 1.0, from, to, "#7fc97f");
  if (indices(10, 30, from, to)) band(top1, 0.55, 0.85, from, to, "#7fc97f");
  if (indices(1, 1, from, to)) band(top2, 25 / maxSeconds, 60 / maxSeconds, from, to, "#80b1d3");
  if (indices(2, 10000, from, to))
    band(top2, 25 / maxSeconds, std::min(1.0, 150 / maxSeconds), from, to, "#80b1d3");
  axes(top1, "Autopilot win rate per level (green: target band)", 100.0, "%");
  axes(top2, "Autopilot median seconds per level, p10 to p90 bars (blue: target band)", maxSeconds,
       " s");
  // Collected here and drawn after the loop, which puts both curves on top of the p10 to p90 bars.
  std::vector<double> wins, medians;
  for (size_t i = 0; i < levels.size(); ++i) {
    const BalanceLevel& l = levels[i];
    wins.push_back(l.WinRate);
    medians.push_back(l.MedianSeconds);
    const double y10 = top2 + kPanel * (1 - std::clamp(l.P10Seconds / maxSeconds, 0.0, 1.0));
    const double y90 = top2 + kPanel * (1 - std::clamp(l.P90Seconds / maxSeconds, 0.0, 1.0));
    svg += "<line x1=\"" + Number(x(i), 1) + "\" x2=\"" + Number(x(i), 1) + "\" y1=\"" +
           Number(y10, 1) + "\" y2=\"" + Number(y90, 1) +
           "\" stroke=\"#555\" stroke-width=\"1.5\"/>\n";
    if (!l.stuck.empty())
      svg += "<text x=\"" + Number(x(i), 1) + "\" y=\"" + Number(top1 + 14, 0) +
             "\" text-anchor=\"middle\" fill=\"#c00\" font-weight=\"bold\">!</text>\n";
  }
  // Win rates are shares from 0 to 1, so they are scaled by 1.0 although the axis is labelled up
  // to 100 %.
  line(top1, wins, 1.0, "#1b7837");
  line(top2, medians, maxSeconds, "#2166ac");
  svg += "<text x=\"" + Number(kLeft, 0) + "\" y=\"" + Number(height - 14, 0) +
         "\">level (a red ! over a level: a bot stuck in a standing race there)</text>\n</svg>\n";
  return svg;
}

// Returns 1 when the folder or an output file cannot be written, and also when a race failed; in
// that last case both files are still written.
int Balance::Run(const BalanceOptions& options, const fs::path& executable) {
  std::error_code ec;
  const fs::path runs = options.OutDir / "runs";
  fs::create_directories(runs / "data", ec);
  if (ec) {
    std::fprintf(stderr, "shard-sprint: cannot create %s: %s\n", runs.string().c_str(),
                 ec.message().c_str());
    return 1;
  }
  std::vector<Job> jobs;
  for (int level = options.FirstLevel; level <= options.LastLevel; ++level) {
    for (int seed = 1; seed <= options.Seeds; ++seed)
      jobs.push_back(
          {level, uint64_t(seed), false, ReportPath(runs, level, uint64_t(seed), false)});
    for (int seed = 1; seed <= options.IdleSeeds; ++seed)
      jobs.push_back({level, uint64_t(seed), true, ReportPath(runs, level, uint64_t(seed), true)});
  }
  // hardware_concurrency may return 0 when the count is unknown; the max then gives one worker.
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  const size_t width = size_t(options.Jobs > 0 ? options.Jobs : cores);

  std::map<pid_t, size_t> running;
  std::vector<BalanceRun> results(jobs.size());
  size_t next = 0, done = 0;
  auto progress = [&] {
    std::fprintf(stderr, "\rbalance: %zu/%zu races done, %zu running", done, jobs.size(),
                 running.size());
    std::fflush(stderr);
  };
  while (done < jobs.size()) {
    while (running.size() < width && next < jobs.size()) {
      // Removes the report of an earlier batch in the same folder. Otherwise a worker that exits
      // with 0 without writing one would be credited with the old result.
      fs::remove(jobs[next].Report, ec);
      const pid_t pid = Spawn(executable, jobs[next], options, runs);
      if (pid < 0) {
        // A worker that did not start still counts as done, or the outer loop would not end. Ok
        // keeps its default of false, and with Level set Summarise counts the failure.
        results[next].Level = jobs[next].Level;
        results[next].Seed = jobs[next].Seed;
        results[next].Idle = jobs[next].Idle;
        ++done;
      } else {
        running[pid] = next;
      }
      ++next;
    }
    // With no child left there is nothing to wait for; the outer condition decides whether the
    // batch is over.
    if (running.empty()) continue;
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) break;
    const auto it = running.find(pid);
    // waitpid(-1) reports any child of this process, so a pid that the batch did not start is
    // passed over.
    if (it == running.end()) continue;
    const Job& job = jobs[it->second];
    BalanceRun& r = results[it->second];
    r.Level = job.Level;
    r.Seed = job.Seed;
    r.Idle = job.Idle;
    // Both are required: a normal exit with code 0 and a readable report. The report of a crashed
    // worker is not even opened.
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0) || !ReadReport(job.Report, r)) {
      r.Ok = false;
      std::fprintf(stderr, "\nbalance: the %s race at level %d seed %llu failed\n",
                   job.Idle ? "standing" : "autopilot", job.Level,
                   static_cast<unsigned long long>(job.Seed));
    }
    // ReadReport replaced Level with the number in the report. The requested level is put back so
    // that Summarise files the race where the batch planned it.
    r.Level = job.Level;
    // Frees a slot for the next job, and drops the pid, which the system may give to a later
    // worker.
    running.erase(it);
    ++done;
    progress();
  }
  std::fputc('\n', stderr);

  std::vector<BalanceLevel> levels;
  int failed = 0;
  for (int level = options.FirstLevel; level <= options.LastLevel; ++level) {
    levels.push_back(Summarise(level, results));
    failed += levels.back().FailedRuns;
  }
  const std::pair<const char*, std::string> files[] = {{"balance.json", ToJson(levels)},
                                                       {"balance.svg", ToSvg(levels)}};
  for (const auto& [name, text] : files) {
    std::ofstream out(options.OutDir / name, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the test flushes the buffer, so a write error that shows up only then, such
    // as a full disk, is caught too.
    out.close();
    if (!out) {
      std::fprintf(stderr, "shard-sprint: cannot write %s\n",
                   (options.OutDir / name).string().c_str());
      return 1;
    }
  }
  for (const BalanceLevel& l : levels)
    std::printf(
        "level %3d: win %5.1f %%, place %.2f, median %6.1f s (p10 %6.1f, p90 %6.1f), "
        "deaths %.2f, bots self-paid %5.1f %%, stuck %zu of %d standing races\n",
        l.Level, 100 * l.WinRate, l.MeanPlace, l.MedianSeconds, l.P10Seconds, l.P90Seconds,
        l.DeathsPerRun, 100 * l.BotSelfPaidShare, l.stuck.size(), l.IdleRuns);
  std::printf("balance: wrote %s and %s\n", (options.OutDir / "balance.json").string().c_str(),
              (options.OutDir / "balance.svg").string().c_str());
  return failed > 0 ? 1 : 0;
}

}  // namespace App
