// Collision world benchmarks: monster view fans, a sphere overlap, a physics step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/Core/Scene.h"
#include "engine/Jobs/Jobs.h"
#include "engine/Math/HotLoop.h"
#include "engine/Physics/BoxCollider.h"
#include "engine/Physics/PhysicsWorld.h"
#include "engine/Physics/RaycastCommand.h"
#include "engine/Physics/Rigidbody.h"
#include "engine/Physics/SphereCollider.h"

namespace {

using Engine::Vec3;

constexpr int kWallLayer = 8;

// A 40 x 40 m maze of 200 walls on a 4 m lattice, half of them quarter-turned, plus crystals.
struct Maze {
  Engine::Scene Scene;
  Engine::PhysicsWorld& World = Scene.System<Engine::PhysicsWorld>();
  std::vector<Vec3> Open;  // cell centres, where monsters stand

  explicit Maze(int crystals = 0) {
    std::mt19937 rng(7);
    std::vector<std::pair<Vec3, bool>> edges;
    for (int i = 0; i <= 10; ++i)
      for (int j = 0; j < 10; ++j) {
        edges.push_back({Vec3(4.0f * float(j) + 2.0f, 1.25f, 4.0f * float(i)), false});
        edges.push_back({Vec3(4.0f * float(i), 1.25f, 4.0f * float(j) + 2.0f), true});
      }
    std::shuffle(edges.begin(), edges.end(), rng);
    edges.resize(200);
    for (const auto& [p, turned] : edges) {
      auto& go = Scene.CreateObject("wall");
      go.SetLayer(kWallLayer);
      go.GetTransform().SetPosition(p);
      if (turned) go.GetTransform().SetEulerAngles({0, 90, 0});
      go.AddComponent<Engine::BoxCollider>().SetSize({4.3f, 2.5f, 0.3f});
    }
    std::uniform_real_distribution<float> coord(1.0f, 39.0f);
    for (int i = 0; i < crystals; ++i) {
      auto& go = Scene.CreateObject("crystal");
      go.GetTransform().SetPosition({coord(rng), 0.5f, coord(rng)});
      auto& s = go.AddComponent<Engine::SphereCollider>();
      s.SetRadius(0.4f);
      s.SetTrigger(true);
    }
    for (int k = 0; k < 6; ++k)
      Open.emplace_back(4.0f * float(1 + k) + 2.0f, 1.0f, 4.0f * float(2 + (k * 3) % 7) + 2.0f);
  }
};

// One monster's fan: 180 rays of 12 m over 60 degrees, 900 of 2.5 m around the rest.
void Fan(std::vector<Engine::RaycastCommand>& out, Vec3 origin, float heading) {
  const float start = heading - 30.0f;
  for (int i = 0; i < 1080; ++i) {
    const bool forward = i < 180;
    const float deg = forward ? start + 60.0f * float(i) / 180.0f
                              : start + 60.0f + 300.0f * float(i - 180) / 900.0f;
    out.emplace_back(origin, Vec3(std::sin(glm::radians(deg)), 0.0f, std::cos(glm::radians(deg))),
                     forward ? 12.0f : 2.5f, Engine::LayerSet::Of(kWallLayer));
  }
}

// Six monsters schedule their batches as the view-field drawers do, then all are completed.
// The thread count is the jobs' worker count (the completing thread included): that is what
// the game runs with, unlike several benchmark threads each doing their own copy of the work.
void BM_ViewFieldFans(benchmark::State& state) {
  const int threads = int(state.range(0));
  Engine::Jobs::SetWorkerCount(threads);
  Maze maze;
  std::vector<Engine::RaycastCommand> cmds;
  for (size_t k = 0; k < maze.Open.size(); ++k) Fan(cmds, maze.Open[k], 60.0f * float(k));
  std::vector<Engine::RaycastHit> hits(cmds.size());
  Engine::JobHandle handles[6];
  for (auto _ : state) {
    for (size_t k = 0; k < 6; ++k)
      handles[k] =
          Engine::RaycastCommand::ScheduleBatch(maze.World, std::span(cmds).subspan(k * 1080, 1080),
                                                std::span(hits).subspan(k * 1080, 1080), 64);
    for (auto& h : handles) h.Complete();
    benchmark::DoNotOptimize(hits.data());
  }
  state.counters["rays_per_second"] = benchmark::Counter(
      double(state.iterations()) * double(cmds.size()), benchmark::Counter::kIsRate);
  Engine::Jobs::SetWorkerCount(0);
}
BENCHMARK(BM_ViewFieldFans)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The same fans answered on the calling thread without the job system, for comparison.
void BM_ViewFieldFansInline(benchmark::State& state) {
  Maze maze;
  std::vector<Engine::RaycastCommand> cmds;
  for (size_t k = 0; k < maze.Open.size(); ++k) Fan(cmds, maze.Open[k], 60.0f * float(k));
  std::vector<Engine::RaycastHit> hits(cmds.size());
  for (auto _ : state) {
    maze.World.RaycastBatch(cmds, hits);
    benchmark::DoNotOptimize(hits.data());
  }
  state.counters["rays_per_second"] = benchmark::Counter(
      double(state.iterations()) * double(cmds.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ViewFieldFansInline)->Unit(benchmark::kMicrosecond);

// The same fans as flat fans answered with their rays' ends (PhysicsWorld::RaycastFlatFanEnds,
// what the view-field drawers cast), each fan's long and short rays as two fans: no command or
// hit per ray. The counter `handed_back` counts fans the world left to the commands (none
// expected among these square walls).
void BM_ViewFieldFlatFansInline(benchmark::State& state) {
  Maze maze;
  std::vector<Engine::RaycastCommand> cmds;
  for (size_t k = 0; k < maze.Open.size(); ++k) Fan(cmds, maze.Open[k], 60.0f * float(k));
  std::vector<float> dirX, dirZ;
  for (const Engine::RaycastCommand& c : cmds) {
    dirX.push_back(c.Direction.x);
    dirZ.push_back(c.Direction.z);
  }
  std::vector<float> endX(cmds.size()), endY(cmds.size()), endZ(cmds.size());
  double handedBack = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < maze.Open.size(); ++k)
      for (const auto& [first, count] : {std::pair<size_t, size_t>{0, 180}, {180, 900}}) {
        const size_t at = k * 1080 + first;
        const Engine::RaycastCommand& c = cmds[at];
        if (!maze.World.RaycastFlatFanEnds(
                c.Origin, c.Distance, c.LayerMask, c.Triggers, std::span(dirX).subspan(at, count),
                std::span(dirZ).subspan(at, count), std::span(endX).subspan(at, count),
                std::span(endY).subspan(at, count), std::span(endZ).subspan(at, count)))
          ++handedBack;
      }
    benchmark::DoNotOptimize(endX.data());
  }
  state.counters["rays_per_second"] = benchmark::Counter(
      double(state.iterations()) * double(cmds.size()), benchmark::Counter::kIsRate);
  state.counters["handed_back"] = handedBack;
}
BENCHMARK(BM_ViewFieldFlatFansInline)->Unit(benchmark::kMicrosecond);

// The two above four lanes wide, as on a CPU without AVX2.
void BM_ViewFieldFansInlineFourLanes(benchmark::State& state) {
  Engine::HotLoop::AllowAvx2(false);
  BM_ViewFieldFansInline(state);
  Engine::HotLoop::AllowAvx2(true);
}
BENCHMARK(BM_ViewFieldFansInlineFourLanes)->Unit(benchmark::kMicrosecond);
void BM_ViewFieldFlatFansInlineFourLanes(benchmark::State& state) {
  Engine::HotLoop::AllowAvx2(false);
  BM_ViewFieldFlatFansInline(state);
  Engine::HotLoop::AllowAvx2(true);
}
BENCHMARK(BM_ViewFieldFlatFansInlineFourLanes)->Unit(benchmark::kMicrosecond);

// The same rays one by one through the grid walk, for comparison.
void BM_ViewFieldRaysSingly(benchmark::State& state) {
  Maze maze;
  std::vector<Engine::RaycastCommand> cmds;
  for (size_t k = 0; k < maze.Open.size(); ++k) Fan(cmds, maze.Open[k], 60.0f * float(k));
  Engine::RaycastHit hit;
  for (auto _ : state) {
    for (const auto& c : cmds) {
      maze.World.Raycast(c.Origin, c.Direction, c.Distance, hit, c.LayerMask);
      benchmark::DoNotOptimize(hit);
    }
  }
  state.counters["rays_per_second"] = benchmark::Counter(
      double(state.iterations()) * double(cmds.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ViewFieldRaysSingly)->Unit(benchmark::kMicrosecond);

void BM_OverlapSphere10(benchmark::State& state) {
  Maze maze(60);
  std::vector<Engine::Collider*> found;
  found.reserve(512);
  for (auto _ : state) {
    maze.World.OverlapSphere({20, 1, 20}, 10.0f, found);
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["found"] = double(found.size());
}
BENCHMARK(BM_OverlapSphere10);

class Runner : public Engine::Component {
 public:
  float Phase = 0.0f;
  void FixedUpdate() override {
    Phase += 0.03f;
    GetTransform().SetPosition(
        Vec3(20.0f + 15.0f * std::cos(Phase), 0.5f, 20.0f + 15.0f * std::sin(Phase)));
  }
};

// 4 participants (kinematic trigger spheres) running through 60 crystals and 200 walls.
void BM_PhysicsStep(benchmark::State& state) {
  Maze maze(60);
  for (int i = 0; i < 4; ++i) {
    auto& go = maze.Scene.CreateObject("runner");
    go.AddComponent<Engine::Rigidbody>().SetKinematic(true);
    auto& s = go.AddComponent<Engine::SphereCollider>();
    s.SetRadius(0.5f);
    s.SetTrigger(true);
    go.AddComponent<Runner>().Phase = float(i) * 1.3f;
  }
  for (int i = 0; i < 100; ++i) maze.Scene.Frame(0.02);
  for (auto _ : state) maze.World.OnPhysicsStep();
}
BENCHMARK(BM_PhysicsStep);

}  // namespace

BENCHMARK_MAIN();
