// One frame of a busy maze: four racers collecting, stacking, paying and dropping crystals while
// the crystal field replaces what they take.
#include <benchmark/benchmark.h>

#include "tests/game/Paying/PayingLoop.h"

namespace {

void BM_PayingFrame(benchmark::State& state) {
  PayingTest::PayingLoop loop;
  loop.Build();
  for (int i = 0; i < 64 * 12; ++i) loop.Frame();  // past the pools' and lists' warm-up
  const int paidBefore = loop.PaidTotal();
  for (auto _ : state) loop.Frame();
  state.counters["paid/frame"] =
      benchmark::Counter(double(loop.PaidTotal() - paidBefore) / double(state.iterations()));
}
BENCHMARK(BM_PayingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
