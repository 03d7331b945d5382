// Per-frame cost of the effects pass (particle systems and trails) and of interface pointer
// dispatch, measured on the same steady scenes the game runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/Core/Scene.h"
#include "engine/Input/Input.h"
#include "engine/Render/Mesh.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Render/Trail.h"
#include "engine/UI/Canvas.h"
#include "engine/UI/Image.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Screen.h"

namespace {

// `count` looping effects with trails, run for two seconds so every system is full.
std::vector<Engine::ParticleSystem*> AddEffects(Engine::Scene& scene, int count) {
  std::vector<Engine::ParticleSystem*> all;
  for (int i = 0; i < count; ++i) {
    auto& go = scene.CreateObject("fx");
    go.GetTransform().SetPosition({float(i), 0, 0});
    auto& ps = go.AddComponent<Engine::ParticleSystem>();
    Engine::ParticleSystem::Settings s;
    s.looping = true;
    s.emissionRate = 60.0f;
    s.startLifetime = {0.5f, 1.0f};
    s.gravityModifier = 0.5f;
    s.useColorOverLifetime = true;
    s.colorOverLifetime = Engine::ColorGradient({{0, 1, 1, 1}, {1, 1, 0.5f, 0}}, {{0, 1}, {1, 0}});
    ps.SetSettings(s);
    ps.Play();
    all.push_back(&ps);
    go.AddComponent<Engine::Trail>();
  }
  for (int i = 0; i < 120; ++i) scene.Frame(1.0 / 60.0);
  return all;
}

void BM_EffectsFrame(benchmark::State& state) {
  Engine::Scene scene;
  const auto systems = static_cast<int>(state.range(0));
  AddEffects(scene, systems);
  for (auto _ : state) scene.Frame(1.0 / 60.0);
  state.SetItemsProcessed(state.iterations() * systems);
}
BENCHMARK(BM_EffectsFrame)->Arg(16)->Arg(128);

// The same frame with every particle read back as the backend reads it when it draws: the
// drawing values (position, colour, size) are worked out only then, so this is the frame a
// window pays and BM_EffectsFrame the one a headless run pays.
void BM_EffectsFrameDrawn(benchmark::State& state) {
  Engine::Scene scene;
  const auto systems = static_cast<int>(state.range(0));
  const std::vector<Engine::ParticleSystem*> all = AddEffects(scene, systems);
  for (auto _ : state) {
    scene.Frame(1.0 / 60.0);
    float alpha = 0.0f;
    for (const Engine::ParticleSystem* ps : all)
      for (size_t p = 0; p < ps->ParticleCount(); ++p) alpha += ps->ParticleAt(p).color.a;
    benchmark::DoNotOptimize(alpha);
  }
  state.SetItemsProcessed(state.iterations() * systems);
}
BENCHMARK(BM_EffectsFrameDrawn)->Arg(16)->Arg(128);

void BM_PointerDispatchFrame(benchmark::State& state) {
  Engine::Scene scene;
  scene.System<Engine::Screen>().SetSize(1080, 1920);
  auto& canvas = scene.CreateObject("canvas").AddComponent<Engine::Canvas>();
  const auto elements = static_cast<int>(state.range(0));
  for (int i = 0; i < elements; ++i) {
    auto& go = scene.CreateObject("e", &canvas.GetTransform());
    go.AddComponent<Engine::Image>();
    go.GetComponent<Engine::RectTransform>()->SetAnchoredPosition({float(i % 10) * 40.0f, 0});
  }
  auto& input = scene.System<Engine::Input>();
  int frame = 0;
  for (auto _ : state) {
    input.SetPointer(frame % 20 < 10, {540.0f + float(frame % 20), 960.0f});
    scene.Frame(1.0 / 60.0);
    ++frame;
  }
}
BENCHMARK(BM_PointerDispatchFrame)->Arg(20)->Arg(200);

// A drawn cone's normals, the whole fan of 1,081 vertices at once (one worker's draw). Arg 0:
// level, every vertex at the apex's y, as cones cast flat mostly are; 1: the same with the
// shortcut for level fans off (the general eight-wide path); 2: every end one y a hair above the
// apex, the drawn cones' other case; 3: sloped, every vertex its own y.
void BM_ConeNormals(benchmark::State& state) {
  const int64_t kind = state.range(0);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> angle(-0.1f, 0.1f);
  std::vector<Engine::Vec3> v{Engine::Vec3(0.0f)};
  for (int i = 0; i < 1080; ++i) {
    const float a = 0.0058f * static_cast<float>(i) + angle(rng) * 0.01f;
    const float reach = 2.0f + 10.0f * std::fabs(std::sin(0.05f * static_cast<float>(i)));
    const float y = kind == 2 ? 0x1p-27f : kind == 3 ? angle(rng) : 0.0f;
    v.emplace_back(reach * std::sin(a), y, reach * std::cos(a));
  }
  std::vector<Engine::Vec3> normals(v.size());
  Engine::Mesh::AllowFlatFans(kind != 1);
  for (auto _ : state) {
    Engine::Mesh::FanNormals(v, normals, 0, v.size());
    benchmark::DoNotOptimize(normals.data());
    benchmark::ClobberMemory();
  }
  Engine::Mesh::AllowFlatFans(true);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK(BM_ConeNormals)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
