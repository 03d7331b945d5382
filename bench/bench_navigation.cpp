// Navigation mesh build for a three-maze course and the per-frame crowd update.
//
//   cmake --build build/nav --target bench_navigation && build/nav/bench/bench_navigation
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Navigation/NavMeshSource.h"
#include "engine/Navigation/NavigationSystem.h"

namespace {

// Counts calls to the replaced operator new below, from whichever thread makes them. Relaxed order
// is enough, as no other data is published through it.
std::atomic<uint64_t> g_allocations{0};

}  // namespace

// Out of line, so that the optimiser does not pair this malloc with a free it cannot see.
[[gnu::noinline]] void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, so an empty request asks for one byte; null then means failure
  // only.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
// The sized form is replaced too, so that either kind of delete hands malloc's memory back to
// free.
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using namespace Engine;

constexpr float kMazeSize = 40.0f;
constexpr float kMazeSpacing = 50.0f;
constexpr int kMazes = 3;
constexpr int kInnerWalls = 56;  // plus four outer walls: 60 a maze

// Keeps the top 24 bits of the state and divides by 2^24, so the result is at least 0 and below 1.
// The casts in BuildCourse rely on that to stay in range.
struct Lcg {
  uint32_t State;
  float Next() {
    State = State * 1664525u + 1013904223u;
    return static_cast<float>(State >> 8) / 16777216.0f;
  }
};

void AddBox(Scene& scene, Vec3 center, Vec3 size, NavMeshSourceRole role) {
  GameObject& go = scene.CreateObject("Box");
  go.GetTransform().SetPosition(center);
  go.AddComponent<NavMeshSource>().SetBox(Vec3(0.0f), size, role);
}

// Walls on a 4 m lattice, like the authored mazes: 1 m thick, 2 m tall, 4 to 12 m long.
void BuildCourse(Scene& scene) {
  // The fixed seed gives both benchmarks the same course. The order of the draws below is part of
  // it: swapping two of them moves the walls.
  Lcg rng{12345u};
  for (int m = 0; m < kMazes; ++m) {
    // Centres lie at z = 0, 50 and 100; with floors 40 m long, 10 m gaps separate the mazes.
    const float z0 = static_cast<float>(m) * kMazeSpacing;
    const float h = kMazeSize * 0.5f;
    // The floor's top is at y = 0, where the walls stand: 0.2 m thick, centred at -0.1.
    AddBox(scene, Vec3(0.0f, -0.1f, z0), Vec3(kMazeSize, 0.2f, kMazeSize),
           NavMeshSourceRole::Walkable);
    AddBox(scene, Vec3(0.0f, 1.0f, z0 - h), Vec3(kMazeSize, 2.0f, 1.0f),
           NavMeshSourceRole::Obstacle);
    AddBox(scene, Vec3(0.0f, 1.0f, z0 + h), Vec3(kMazeSize, 2.0f, 1.0f),
           NavMeshSourceRole::Obstacle);
    AddBox(scene, Vec3(-h, 1.0f, z0), Vec3(1.0f, 2.0f, kMazeSize), NavMeshSourceRole::Obstacle);
    AddBox(scene, Vec3(h, 1.0f, z0), Vec3(1.0f, 2.0f, kMazeSize), NavMeshSourceRole::Obstacle);
    for (int w = 0; w < kInnerWalls; ++w) {
      // The cast truncates to 0, 1 or 2, giving 4, 8 or 12 m: a draw of 0.5 becomes 1.5, then 1,
      // then 8 m.
      const float length = 4.0f * static_cast<float>(1 + static_cast<int>(rng.Next() * 3.0f));
      // Nine lattice positions, -16 to 16. Walls may cross or coincide, and a long one near the
      // edge can reach past the outer wall.
      const float x = -16.0f + 4.0f * static_cast<float>(static_cast<int>(rng.Next() * 9.0f));
      const float z = z0 - 16.0f + 4.0f * static_cast<float>(static_cast<int>(rng.Next() * 9.0f));
      if (rng.Next() < 0.5f)
        AddBox(scene, Vec3(x, 1.0f, z), Vec3(length, 2.0f, 1.0f), NavMeshSourceRole::Obstacle);
      else
        AddBox(scene, Vec3(x, 1.0f, z), Vec3(1.0f, 2.0f, length), NavMeshSourceRole::Obstacle);
    }
  }
}

void BM_BuildThreeMazes(benchmark::State& state) {
  Log::SetConsoleEnabled(false);
  Scene scene;
  BuildCourse(scene);
  NavigationSystem& nav = scene.System<NavigationSystem>();
  NavMeshBuildSettings settings;
  // The argument is in hundredths: 20, 25 and 30 give cells of 0.20, 0.25 and 0.30.
  settings.CellSize = static_cast<float>(state.range(0)) / 100.0f;
  for (auto _ : state) {
    const bool ok = nav.Build(settings);
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("build failed");
  }
  state.counters["polygons"] = nav.LastBuild().PolygonCount;
  state.counters["triangles"] = nav.LastBuild().TriangleCount;
}
BENCHMARK(BM_BuildThreeMazes)->Arg(20)->Arg(25)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_CrowdUpdate10Agents(benchmark::State& state) {
  Log::SetConsoleEnabled(false);
  Scene scene;
  BuildCourse(scene);
  NavigationSystem& nav = scene.System<NavigationSystem>();
  nav.Build(NavMeshBuildSettings{});
  Lcg rng{777u};
  // Draws points within 18 m of the origin on x and z, so only in the first maze, and retries
  // until one lies near the mesh. It needs a built mesh, or it would never return.
  auto randomPoint = [&] {
    NavMeshHit hit;
    for (;;) {
      const Vec3 p(rng.Next() * 36.0f - 18.0f, 0.0f, rng.Next() * 36.0f - 18.0f);
      if (nav.SamplePosition(p, hit, 1.0f)) return hit.Position;
    }
  };
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 10; ++i) {
    GameObject& go = scene.CreateObject("Agent");
    go.GetTransform().SetPosition(randomPoint());
    NavMeshAgent& a = go.AddComponent<NavMeshAgent>();
    // Priorities run from 0 to 90, so no two agents share one.
    a.SetAvoidancePriority(i * 10);
    a.SetDestination(randomPoint());
    agents.push_back(&a);
  }
  // Warm-up: paths found, buffers grown.
  for (int i = 0; i < 120; ++i) nav.UpdateCrowd(1.0f / 60.0f);

  uint64_t allocations = 0, updates = 0;
  for (auto _ : state) {
    // The count is read right around the update, which keeps allocations made by setting new
    // destinations out of it.
    const uint64_t before = g_allocations.load(std::memory_order_relaxed);
    nav.UpdateCrowd(1.0f / 60.0f);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    ++updates;
    state.PauseTiming();
    // Agents that arrive get a new goal, so the crowd keeps walking however many iterations run.
    // One still waiting for its path is left alone.
    for (NavMeshAgent* a : agents)
      if (!a->PathPending() && a->RemainingDistance() <= 0.5f) a->SetDestination(randomPoint());
    state.ResumeTiming();
  }
  state.counters["allocs_per_update"] =
      updates ? static_cast<double>(allocations) / static_cast<double>(updates) : 0.0;
}
BENCHMARK(BM_CrowdUpdate10Agents)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
