// Costs of the core frame loop: per component per frame, an event raise, a routine resume.
#include <benchmark/benchmark.h>

#include "engine/Core/Event.h"
#include "engine/Core/Scene.h"

namespace {

class Spin : public Engine::Component {
 public:
  float Angle = 0.0f;
  void Update() override { Angle += GetTime().DeltaTime(); }
};

void BM_FrameWith10000Components(benchmark::State& state) {
  Engine::Scene scene;
  const int count = 10000;
  for (int i = 0; i < count; ++i) scene.CreateObject("s").AddComponent<Spin>();
  // One frame runs before the timed loop, so work done only on a component's first frame is not
  // measured.
  scene.Frame(1.0 / 60.0);
  for (auto _ : state) scene.Frame(1.0 / 60.0);
  // The rate is 10,000 components per frame over the frame's time, and kInvert turns it into
  // seconds per component: a frame of 50 us gives 5e-9, which the console prints as 5n.
  state.counters["ns_per_component"] = benchmark::Counter(
      double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWith10000Components);

struct Receiver {
  int Total = 0;
  void On(int v) { Total += v; }
};

void BM_EventRaise8Subscribers(benchmark::State& state) {
  Engine::Event<int> e;
  Receiver r[8];
  for (auto& x : r) e.Subscribe(&x, &Receiver::On);
  for (auto _ : state) {
    e.Raise(1);
    // Makes the sum observable, so the optimiser cannot drop the additions.
    benchmark::DoNotOptimize(r[0].Total);
  }
}
BENCHMARK(BM_EventRaise8Subscribers);

class Waiter : public Engine::Component {
 public:
  int Resumes = 0;
  // Never returns: after each resume it counts once and suspends until the next frame.
  Engine::Routine Loop() {
    while (true) {
      co_await Engine::NextFrame{};
      ++Resumes;
    }
  }
};

void BM_RoutineResume(benchmark::State& state) {
  Engine::Scene scene;
  const int routines = 1000;
  auto& w = scene.CreateObject("w").AddComponent<Waiter>();
  // The routines share one component, so a frame adds 1,000 to its Resumes.
  for (int i = 0; i < routines; ++i) w.StartRoutine(w.Loop());
  scene.Frame(1.0 / 60.0);
  for (auto _ : state) scene.Frame(1.0 / 60.0);
  state.counters["ns_per_resume"] =
      benchmark::Counter(double(routines), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume);

}  // namespace

BENCHMARK_MAIN();
