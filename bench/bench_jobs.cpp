// A monster's view-field frame in miniature: 6,480 small work items (six fans of 1,080 rays)
// through a chain of three dependent jobs, scheduled and completed once per iteration; what a
// bare hand-over costs; and what the run's two cores take to pass a cache line back and forth.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/CoreRoundTrip.h"
#include "engine/Jobs/Jobs.h"

namespace {

constexpr size_t kItems = 6480;

void BM_ParallelForChainOfThree(benchmark::State& state) {
  Engine::Jobs::SetWorkerCount(static_cast<int>(state.range(0)));
  const size_t minBatch = static_cast<size_t>(state.range(1));
  std::vector<float> angles(kItems), distances(kItems), points(kItems);
  for (auto _ : state) {
    Engine::JobHandle a = Engine::Jobs::ScheduleParallelFor(
        kItems, minBatch, [&](size_t i) { angles[i] = static_cast<float>(i) * 0.001f; });
    Engine::JobHandle b = Engine::Jobs::ScheduleParallelFor(
        kItems, minBatch, [&](size_t i) { distances[i] = 10.0f * std::cos(angles[i]); }, a);
    Engine::JobHandle c = Engine::Jobs::ScheduleParallelFor(
        kItems, minBatch, [&](size_t i) { points[i] = distances[i] * std::sin(angles[i]); }, b);
    c.Complete();
    benchmark::DoNotOptimize(points.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 3 * kItems);
  Engine::Jobs::SetWorkerCount(0);
}

// Arguments: workers, minimum batch.
BENCHMARK(BM_ParallelForChainOfThree)
    ->ArgsProduct({{1, 2, 4, 8}, {64, 270}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// What a hand-over costs: six chains of three jobs of two tiny items each, as six cones' prepare,
// raycast and calculation stages would be with nothing to compute. Time per chain is the
// overhead of three dependent jobs split over two threads.
void BM_TinyChainsOfThree(benchmark::State& state) {
  Engine::Jobs::SetWorkerCount(static_cast<int>(state.range(0)));
  float values[2] = {0.0f, 0.0f};
  for (auto _ : state) {
    for (int chain = 0; chain < 6; ++chain) {
      auto touch = [&values](size_t i) { values[i] += 1.0f; };
      Engine::JobHandle a = Engine::Jobs::ScheduleParallelFor(2, 1, touch);
      Engine::JobHandle b = Engine::Jobs::ScheduleParallelFor(2, 1, touch, a);
      Engine::JobHandle c = Engine::Jobs::ScheduleParallelFor(2, 1, touch, b);
      c.Complete();
    }
    benchmark::DoNotOptimize(values);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 6);
  Engine::Jobs::SetWorkerCount(0);
}
BENCHMARK(BM_TinyChainsOfThree)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// What the two cores the run is given take to pass a cache line there and back (CorePair):
// run it with the same taskset as a two-thread benchmark to see which kind of pair that was.
void BM_CacheLineRoundTrip(benchmark::State& state) {
  Bench::CorePair pair;
  if (!pair.Valid()) {
    state.SkipWithError("needs two cores");
    return;
  }
  for (auto _ : state) pair.RoundTrip();
  state.counters["core_a"] = pair.Core(0);
  state.counters["core_b"] = pair.Core(1);
}
BENCHMARK(BM_CacheLineRoundTrip)->UseRealTime()->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
