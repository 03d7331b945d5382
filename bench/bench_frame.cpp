// The cost of a whole frame of the game, as a player meets it.
//
//   BM_WholeLevel/level:L/threads:T  the shipped content, level L, seed 1, loaded headless and
//                                    then played by the autopilot for 3,000 frames of 1/60 s (about
//                                    50 game seconds: the start screen, the first mazes, monsters
//                                    hunting, crystals flying, paying). The jobs run on T threads,
//                                    the main thread included. The benchmark's time is the wall
//                                    time per frame (loading excluded; "Time" is per frame,
//                                    one iteration being the 3,000 frames); "cpu_us" is the
//                                    process's CPU time per frame over every thread, so spinning
//                                    workers show; "allocs" counts heap allocations per frame on
//                                    the main thread (the frame loop's own; workers allocate
//                                    nothing by design), the level's layout on its first frame
//                                    included; "steady_allocs" the same from frame 600 on;
//                                    "layout_ms" the first frame alone, where the level's mazes,
//                                    navigation mesh and racers are made; "later_us" the wall time
//                                    per frame of the other 2,999. threads:0 is every usable core.
//
// SHARD_BENCH_CONTENT=DIR plays another content folder, so two builds can be timed on the same
// levels when the shipped curve has moved between them.
//
// A level that ends before 3,000 frames keeps being stepped: the finish panel, the celebration
// and the bots still racing behind are frames too.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/GameSession.h"
#include "autoplay/Autopilot.h"
#include "content/ContentLoader.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Jobs/Jobs.h"
#include "engine/Storage/DataFolder.h"
#include "game/Participants/AiMovement.h"
#include "game/Participants/Monsters/MonsterMovement.h"
#include "support/AllocationCounter.h"

namespace {

constexpr int kFrames = 3000;
// Frames after which "steady_allocs" starts counting: the level is laid out on the first frame
// and the pools and lists reach their working sizes in the first seconds.
constexpr int kWarmFrames = 600;
constexpr double kFrameSeconds = 1.0 / 60.0;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void Quiet() {
  static const bool once = [] {
    Engine::Log::SetConsoleMinimumLevel(Engine::LogLevel::Error);
    Engine::DataFolder::SetOverride(std::filesystem::temp_directory_path() / "shard-sprint-bench");
    return true;
  }();
  (void)once;
}

void BM_WholeLevel(benchmark::State& state) {
  Quiet();
  const int level = int(state.range(0));
  Engine::Jobs::SetWorkerCount(int(state.range(1)));
  double frames = 0, allocations = 0, steadyAllocations = 0, cpu = 0, layout = 0, later = 0;
  for (auto _ : state) {
    App::AppOptions options;
    options.ContentRoot = Content::ContentLoader::DefaultRoot();
    // Lets two builds be timed on the same content.
    // Set but empty counts as unset, as a shell's `VAR= cmd` means.
    const char* root = std::getenv("SHARD_BENCH_CONTENT");
    const bool other = root != nullptr && *root != '\0';
    if (other) options.ContentRoot = root;
    options.Level = level;
    options.Seed = 1;
    auto session = App::GameSession::Create(options);
    if (!session) {
      state.SkipWithError(other ? "the SHARD_BENCH_CONTENT folder did not load"
                                : "the shipped content did not load");
      return;
    }
    // Made after the session and gone before it: it holds subscriptions to the scene's events.
    auto autopilot = std::make_unique<Autoplay::Autopilot>(session->GetScene());
    Engine::Scene& scene = session->GetScene();
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    {
      EngineTest::AllocationCounter counter;
      size_t atWarm = 0;
      auto afterLayout = wallBefore;
      for (int f = 0; f < kFrames; ++f) {
        if (f == kWarmFrames) atWarm = counter.Count();
        autopilot->Step(session->Objects());
        scene.Frame(kFrameSeconds);
        if (f == 0) afterLayout = std::chrono::steady_clock::now();
      }
      const auto end = std::chrono::steady_clock::now();
      layout += std::chrono::duration<double>(afterLayout - wallBefore).count();
      later += std::chrono::duration<double>(end - afterLayout).count();
      allocations += double(counter.Count());
      steadyAllocations += double(counter.Count() - atWarm);
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    cpu += ProcessCpuSeconds() - cpuBefore;
    frames += kFrames;
    state.SetIterationTime(wall.count() / kFrames);
    autopilot.reset();
    session.reset();
  }
  state.counters["allocs"] = allocations / frames;
  state.counters["steady_allocs"] =
      steadyAllocations / (frames / kFrames * (kFrames - kWarmFrames));
  state.counters["cpu_us"] = cpu / frames * 1e6;
  state.counters["layout_ms"] = layout / (frames / kFrames) * 1e3;
  state.counters["later_us"] = later / (frames / kFrames * (kFrames - 1)) * 1e6;
  Engine::Jobs::SetWorkerCount(0);
}
BENCHMARK(BM_WholeLevel)
    ->ArgNames({"level", "threads"})
    ->ArgsProduct({{1, 10, 30}, {1, 2, 4, 8, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
