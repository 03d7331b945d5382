// The game's hottest path: every monster's view-field step after a frame (1,080 rays cast as one
// batch, the fan's mesh data, normals), six monsters in a maze of about 200 walls, standing (as
// before they begin, or when they stop) and moving. A standing monster among walls that stay put
// keeps last frame's mesh, so the standing figure is the cost of finding that out; the moving one
// is the whole work every frame. The worker count is set per variant; the raycast-only benchmark
// casts the same fans the same way, so the difference between it and the moving one is the cost
// outside the raycasts. Two-thread variants also report what the run's first two cores take to
// pass a cache line there and back, before and after (bench/CoreRoundTrip.h): whether the two
// cores share a cache moves the two-thread time by a tenth or more.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/CoreRoundTrip.h"
#include "engine/Core/Scene.h"
#include "engine/Core/Transform.h"
#include "engine/Jobs/FrameArena.h"
#include "engine/Jobs/Jobs.h"
#include "engine/Physics/BoxCollider.h"
#include "engine/Physics/PhysicsWorld.h"
#include "engine/Physics/RaycastCommand.h"
#include "engine/Physics/RaycastHit.h"
#include "engine/Render/Material.h"
#include "engine/Render/MeshFilter.h"
#include "engine/Render/MeshRenderer.h"
#include "game/ViewFields/ViewFieldBatch.h"
#include "game/ViewFields/ViewFieldDrawer.h"
#include "game/ViewFields/ViewFieldRaycastsPrepareJob.h"
#include "game/ViewFields/ViewFieldRenderer.h"
#include "game/ViewFields/ViewFieldSettings.h"

namespace {

using Engine::Vec3;

constexpr int kWallLayer = 9;
constexpr int kCells = 13;  // a perfect maze of 13 x 13 cells has 196 walls
constexpr float kCell = 3.0f;
constexpr int kMonsters = 6;

// The mean round trip between the run's first two cores, ns; 0 for a one-thread variant or a
// process given one core.
double PairRoundTripNanos(const benchmark::State& state) {
  if (state.range(0) < 2) return 0.0;
  Bench::CorePair pair;
  return pair.Valid() ? pair.MeanRoundTripNanos(20000) : 0.0;
}

struct MazeScene {
  Engine::Scene Scene;
  std::vector<ViewFields::ViewFieldDrawer*> Drawers;
  std::vector<ViewFields::ViewFieldRenderer*> Cones;
  int Walls = 0;

  MazeScene() {
    BuildMaze();
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> cell(0, kCells - 1);
    std::uniform_real_distribution<float> yaw(0.0f, 360.0f);
    auto material = std::make_shared<Engine::Material>("Cone", Engine::ShaderKind::Transparent,
                                                       Engine::Rgba(1.0f, 0.8f, 0.2f, 0.5f));
    ViewFields::ViewFieldSettings settings;
    settings.ObstacleMask = Engine::LayerSet::Of(kWallLayer);
    for (int m = 0; m < kMonsters; ++m) {
      Engine::GameObject& go = Scene.CreateObject("Monster " + std::to_string(m));
      go.GetTransform().SetPosition(CellCenter(cell(rng), cell(rng)) + Vec3(0.0f, 0.5f, 0.0f));
      go.GetTransform().SetEulerAngles({0.0f, yaw(rng), 0.0f});
      go.AddComponent<Engine::MeshFilter>();
      go.AddComponent<Engine::MeshRenderer>().SetSharedMaterial(material);
      auto& cone = go.AddComponent<ViewFields::ViewFieldRenderer>();
      cone.Init(settings);
      auto& drawer = go.AddComponent<ViewFields::ViewFieldDrawer>();
      drawer.SetViewField(&cone);
      Cones.push_back(&cone);
      Drawers.push_back(&drawer);
    }
    Scene.Frame(0.02);  // first frames: arrays sized, arena and job pools warmed
    Scene.Frame(0.02);
  }

  static Vec3 CellCenter(int column, int row) {
    return {(float(column) + 0.5f) * kCell, 0.0f, (float(row) + 0.5f) * kCell};
  }

  void Wall(Vec3 center, float yaw) {
    Engine::GameObject& go = Scene.CreateObject("Wall");
    go.SetLayer(kWallLayer);
    go.GetTransform().SetPosition(center + Vec3(0.0f, 1.25f, 0.0f));
    go.GetTransform().SetEulerAngles({0.0f, yaw, 0.0f});
    go.AddComponent<Engine::BoxCollider>().SetSize({kCell + 0.3f, 2.5f, 0.3f});
    ++Walls;
  }

  // Depth-first carving from a fixed seed; every wall left standing is its own box.
  void BuildMaze() {
    std::vector<bool> visited(kCells * kCells, false);
    // east[c][r]: wall between (c, r) and (c + 1, r); north[c][r]: between (c, r) and (c, r + 1)
    std::vector<bool> east(kCells * kCells, true), north(kCells * kCells, true);
    std::mt19937 rng(2024);
    std::vector<std::pair<int, int>> stack{{0, 0}};
    visited[0] = true;
    while (!stack.empty()) {
      auto [c, r] = stack.back();
      std::vector<std::pair<int, int>> next;
      if (c + 1 < kCells && !visited[size_t((c + 1) * kCells + r)]) next.push_back({c + 1, r});
      if (c > 0 && !visited[size_t((c - 1) * kCells + r)]) next.push_back({c - 1, r});
      if (r + 1 < kCells && !visited[size_t(c * kCells + r + 1)]) next.push_back({c, r + 1});
      if (r > 0 && !visited[size_t(c * kCells + r - 1)]) next.push_back({c, r - 1});
      if (next.empty()) {
        stack.pop_back();
        continue;
      }
      auto [nc, nr] = next[rng() % next.size()];
      if (nc != c)
        east[size_t(std::min(c, nc) * kCells + r)] = false;
      else
        north[size_t(c * kCells + std::min(r, nr))] = false;
      visited[size_t(nc * kCells + nr)] = true;
      stack.push_back({nc, nr});
    }
    for (int c = 0; c < kCells; ++c)
      for (int r = 0; r < kCells; ++r) {
        const Vec3 centre = CellCenter(c, r);
        if (c + 1 < kCells && east[size_t(c * kCells + r)])
          Wall(centre + Vec3(kCell * 0.5f, 0, 0), 90.0f);
        if (r + 1 < kCells && north[size_t(c * kCells + r)])
          Wall(centre + Vec3(0, 0, kCell * 0.5f), 0.0f);
      }
    const float size = kCell * float(kCells);
    for (int i = 0; i < kCells; ++i) {
      const float along = (float(i) + 0.5f) * kCell;
      Wall({along, 0.0f, 0.0f}, 0.0f);
      Wall({along, 0.0f, size}, 0.0f);
      Wall({0.0f, 0.0f, along}, 90.0f);
      Wall({size, 0.0f, along}, 90.0f);
    }
  }
};

void BM_ViewFieldAfterFrame(benchmark::State& state) {
  Engine::Jobs::SetWorkerCount(static_cast<int>(state.range(0)));
  {
    MazeScene maze;
    auto& arena = maze.Scene.System<Engine::FrameArena>();
    auto& batch = maze.Scene.System<ViewFields::ViewFieldBatch>();
    for (auto _ : state) {
      // As a frame does: every drawer queues its cone, then the batch draws them all.
      for (ViewFields::ViewFieldDrawer* drawer : maze.Drawers) drawer->LateUpdate();
      batch.Run();
      arena.Reset();
      benchmark::DoNotOptimize(maze.Cones.front()->GetMesh()->Vertices().data());
    }
    state.counters["walls"] = maze.Walls;
    state.counters["rays"] = benchmark::Counter(
        double(kMonsters) * 1080.0 * double(state.iterations()), benchmark::Counter::kIsRate);
  }
  Engine::Jobs::SetWorkerCount(0);
}

// The same step while every monster turns and shifts a little each frame, as wandering and
// hunting monsters do: nothing of the last frame's fan can be reused.
void BM_ViewFieldAfterFrameMoving(benchmark::State& state) {
  Engine::Jobs::SetWorkerCount(static_cast<int>(state.range(0)));
  {
    MazeScene maze;
    auto& arena = maze.Scene.System<Engine::FrameArena>();
    auto& batch = maze.Scene.System<ViewFields::ViewFieldBatch>();
    std::vector<Vec3> home;
    std::vector<float> heading;
    for (ViewFields::ViewFieldRenderer* cone : maze.Cones) {
      home.push_back(cone->GetTransform().Position());
      heading.push_back(cone->GetTransform().EulerAngles().y);
    }
    int frame = 0;
    const double roundTripBefore = PairRoundTripNanos(state);
    for (auto _ : state) {
      ++frame;
      for (size_t m = 0; m < maze.Cones.size(); ++m) {
        Engine::Transform& t = maze.Cones[m]->GetTransform();
        const float phase = 0.05f * float(frame) + float(m);
        t.SetPosition(home[m] + Vec3(0.3f * std::sin(phase), 0.0f, 0.3f * std::cos(phase)));
        t.SetEulerAngles({0.0f, heading[m] + 0.7f * float(frame % 512), 0.0f});
      }
      // As a frame does: every drawer queues its cone, then the batch draws them all.
      for (ViewFields::ViewFieldDrawer* drawer : maze.Drawers) drawer->LateUpdate();
      batch.Run();
      arena.Reset();
      benchmark::DoNotOptimize(maze.Cones.front()->GetMesh()->Vertices().data());
    }
    state.counters["rays"] = benchmark::Counter(
        double(kMonsters) * 1080.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    if (state.range(0) >= 2) {
      state.counters["rt_before_ns"] = roundTripBefore;
      state.counters["rt_after_ns"] = PairRoundTripNanos(state);
    }
  }
  Engine::Jobs::SetWorkerCount(0);
}

// The raycast stage alone: the same six fans, each cast as one batch and completed before the
// next, as the drawers do.
void BM_ViewFieldRaycastsOnly(benchmark::State& state) {
  Engine::Jobs::SetWorkerCount(static_cast<int>(state.range(0)));
  {
    MazeScene maze;
    const auto& world = maze.Scene.System<Engine::PhysicsWorld>();
    std::vector<std::vector<Engine::RaycastCommand>> commands;
    std::vector<std::vector<Engine::RaycastHit>> results;
    for (ViewFields::ViewFieldRenderer* cone : maze.Cones) {
      const ViewFields::ViewFieldRenderer::Data data(*cone);
      commands.emplace_back(size_t(data.RaycastsCount()));
      results.emplace_back(size_t(data.RaycastsCount()));
      ViewFields::ViewFieldRaycastsPrepareJob(std::span(&data, 1), commands.back(),
                                              data.RaycastsCount())
          .Execute(0);
    }
    for (auto _ : state) {
      for (size_t m = 0; m < commands.size(); ++m)
        Engine::RaycastCommand::ScheduleBatch(world, commands[m], results[m], 0).Complete();
      benchmark::DoNotOptimize(results.front().data());
    }
  }
  Engine::Jobs::SetWorkerCount(0);
}

BENCHMARK(BM_ViewFieldAfterFrame)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewFieldAfterFrameMoving)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewFieldRaycastsOnly)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
