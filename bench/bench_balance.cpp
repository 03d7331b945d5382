// Balance batch: whole levels played headless, many seeds each, to see whether the bots are the
// rivals they are meant to be. Not a speed measurement: every benchmark runs its batch once and
// reports what happened as counters.
//
//   BM_AutopilotRace/<level>  the autopilot plays against three bots. "wins" is the share of runs
//                             the autopilot finished first, "place" its average place (unfinished
//                             runs count as 4th), "seconds" its average time to the finish,
//                             "finished" the share of runs it finished within the bound,
//                             "deaths" how often it was caught per run. A run ends with the
//                             autopilot's finish.
//   BM_BotsOnly/<level>       the player stands (idle); only the bots race, paying every portal
//                             themselves. "finished" is the share of bots that reached the finish
//                             within the bound, "first"/"last" the average times of the first and
//                             the last bot home (over the runs all bots finished), "worst" the
//                             slowest bot home in the whole batch, "deaths" catches per bot.
//
// Seeds 1..N (N = SHARD_BALANCE_SEEDS, default 50) seed both the scene's clock-seeded generators
// and the movers' wander generator, so a batch repeats exactly. SHARD_BALANCE_CONTENT points the
// batch at another content folder, to try values before they are shipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/GameSession.h"
#include "app/HeadlessRun.h"
#include "content/ContentLoader.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Storage/DataFolder.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Participants/AiMovement.h"
#include "game/Participants/Monsters/MonsterMovement.h"
#include "game/Participants/Participant.h"

namespace {

// Game seconds a run may last; a level that no one finishes by then counts as unfinished.
constexpr double kBoundSeconds = 420.0;
constexpr double kFrameSeconds = 1.0 / 60.0;

int SeedCount() {
  const char* text = std::getenv("SHARD_BALANCE_SEEDS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 50;
}

struct RaceOutcome {
  int playerPlace = 0;                 // 0: not finished
  double playerSeconds = -1.0;
  std::array<double, 4> finishSeconds{-1.0, -1.0, -1.0, -1.0};  // by team, -1: not finished
  int bots = 0;
  int botDeaths = 0;
  int playerDeaths = 0;
};

RaceOutcome PlayLevel(int level, uint64_t seed, bool autoplay) {
  Participants::AiMovement::SeedRandom(seed);
  Participants::Monsters::MonsterMovement::SeedRandom(seed);
  App::AppOptions options;
  const char* content = std::getenv("SHARD_BALANCE_CONTENT");
  options.contentRoot = content && *content ? std::filesystem::path(content)
                                            : Content::ContentLoader::DefaultRoot();
  options.level = level;
  options.seed = seed;
  auto session = App::GameSession::Create(options);
  RaceOutcome outcome;
  if (!session) return outcome;

  App::HeadlessRun::Settings settings;
  settings.frameSeconds = kFrameSeconds;
  settings.maxFrames = int64_t(kBoundSeconds / kFrameSeconds);
  settings.autoplay = autoplay;
  settings.idle = !autoplay;
  App::HeadlessRun run(*session, settings);
  run.Step();
  const auto& participants = session->Objects().participants->Participants();
  Engine::Scene& scene = session->GetScene();
  size_t finished = 0;
  for (Participants::Participant* p : participants) {
    const bool isPlayer = p->Team() == General::Team::PlayerTeam;
    if (!isPlayer) ++outcome.bots;
    p->Finished.SubscribeFn([&outcome, &scene, &finished](Participants::Participant& who) {
      outcome.finishSeconds[size_t(who.Team())] = scene.GetTime().Now();
      ++finished;
    });
    p->Died.SubscribeFn([&outcome, isPlayer](Participants::Participant&) {
      ++(isPlayer ? outcome.playerDeaths : outcome.botDeaths);
    });
  }
  // Idle, the player never arrives: the race is over once every bot is.
  while ((autoplay || finished < size_t(outcome.bots)) && run.Step()) {
  }
  const App::HeadlessResult& result = run.Result();
  outcome.playerPlace = result.finished ? result.playerPlace : 0;
  outcome.playerSeconds = result.finished ? result.gameSeconds : -1.0;
  return outcome;
}

void Quiet() {
  static const bool once = [] {
    Engine::Log::SetConsoleMinimumLevel(Engine::LogLevel::Error);
    // The stored level and the analytics of a batch stay out of the player's folder.
    Engine::DataFolder::SetOverride(std::filesystem::temp_directory_path() / "shard-sprint-balance");
    return true;
  }();
  (void)once;
}

void BM_AutopilotRace(benchmark::State& state) {
  Quiet();
  const int level = int(state.range(0));
  const int seeds = SeedCount();
  double wins = 0, places = 0, seconds = 0, finishedRuns = 0, deaths = 0;
  for (auto _ : state) {
    for (int seed = 1; seed <= seeds; ++seed) {
      const RaceOutcome o = PlayLevel(level, uint64_t(seed), true);
      wins += o.playerPlace == 1 ? 1 : 0;
      places += o.playerPlace > 0 ? o.playerPlace : 4;
      if (o.playerPlace > 0) {
        ++finishedRuns;
        seconds += o.playerSeconds;
      }
      deaths += o.playerDeaths;
    }
  }
  state.counters["runs"] = seeds;
  state.counters["wins"] = wins / seeds;
  state.counters["place"] = places / seeds;
  state.counters["seconds"] = finishedRuns > 0 ? seconds / finishedRuns : 0.0;
  state.counters["finished"] = finishedRuns / seeds;
  state.counters["deaths"] = deaths / seeds;
}
BENCHMARK(BM_AutopilotRace)->Arg(1)->Arg(5)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BotsOnly(benchmark::State& state) {
  Quiet();
  const int level = int(state.range(0));
  const int seeds = SeedCount();
  double home = 0, bots = 0, first = 0, last = 0, completeRuns = 0, worst = 0, deaths = 0;
  for (auto _ : state) {
    for (int seed = 1; seed <= seeds; ++seed) {
      const RaceOutcome o = PlayLevel(level, uint64_t(seed), false);
      double runFirst = -1.0, runLast = -1.0;
      int runHome = 0;
      for (size_t team = 1; team < 4; ++team) {
        const double t = o.finishSeconds[team];
        if (t < 0.0) continue;
        ++runHome;
        runFirst = runFirst < 0.0 ? t : std::min(runFirst, t);
        runLast = std::max(runLast, t);
        worst = std::max(worst, t);
      }
      home += runHome;
      bots += o.bots;
      deaths += o.botDeaths;
      if (runHome == o.bots && o.bots > 0) {
        ++completeRuns;
        first += runFirst;
        last += runLast;
      }
    }
  }
  state.counters["runs"] = seeds;
  state.counters["finished"] = bots > 0 ? home / bots : 0.0;
  state.counters["first"] = completeRuns > 0 ? first / completeRuns : 0.0;
  state.counters["last"] = completeRuns > 0 ? last / completeRuns : 0.0;
  state.counters["worst"] = worst;
  state.counters["deaths"] = bots > 0 ? deaths / bots : 0.0;
}
BENCHMARK(BM_BotsOnly)->Arg(1)->Arg(5)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
