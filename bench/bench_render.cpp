// Per-frame cost of the effects pass (particle systems and trails), of interface pointer
// dispatch, of a level's interface with world labels and of a drawn cone's normals, measured
// on steady scenes like the game's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/Core/Scene.h"
#include "engine/Input/Input.h"
#include "engine/Render/Camera.h"
#include "engine/Render/Mesh.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Render/Trail.h"
#include "engine/UI/Canvas.h"
#include "engine/UI/Image.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Screen.h"
#include "engine/UI/Text.h"
#include "engine/UI/WorldAnchor.h"

namespace {

// `count` looping effects with trails, run for two seconds so every system is full.
std::vector<Engine::ParticleSystem*> AddEffects(Engine::Scene& scene, int count) {
  std::vector<Engine::ParticleSystem*> all;
  for (int i = 0; i < count; ++i) {
    auto& go = scene.CreateObject("fx");
    go.GetTransform().SetPosition({float(i), 0, 0});
    auto& ps = go.AddComponent<Engine::ParticleSystem>();
    Engine::ParticleSystem::Settings s;
    s.Looping = true;
    s.EmissionRate = 60.0f;
    s.StartLifetime = {0.5f, 1.0f};
    s.GravityModifier = 0.5f;
    s.UseColorOverLifetime = true;
    s.ColorOverLifetime = Engine::ColorGradient({{0, 1, 1, 1}, {1, 1, 0.5f, 0}}, {{0, 1}, {1, 0}});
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
      for (size_t p = 0; p < ps->ParticleCount(); ++p) alpha += ps->ParticleAt(p).Color.A;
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

// A level's interface as the game builds it: a main screen with a few buttons in a corner, and
// `labels` labels over world points, each on an overlay canvas of its own (a badge and a text,
// neither taking the pointer), the points and the camera moving every frame while the pointer
// drags over open ground. The frame lays out every canvas, hit-tests the pointer and places every
// label.
void BM_InterfaceFrame(benchmark::State& state) {
  Engine::Scene scene;
  scene.System<Engine::Screen>().SetSize(1080, 1920);
  Engine::Transform& camera = scene.CreateObject("camera").GetTransform();
  camera.GetGameObject().AddComponent<Engine::Camera>();
  camera.SetPosition({0.0f, 12.0f, -8.0f});
  camera.SetEulerAngles({50.0f, 0.0f, 0.0f});
  auto& screen = scene.CreateObject("interface").AddComponent<Engine::Canvas>();
  for (int i = 0; i < 4; ++i) {
    auto& button = scene.CreateObject("button", &screen.GetTransform());
    button.AddComponent<Engine::Image>();
    auto* rect = button.GetComponent<Engine::RectTransform>();
    rect->SetAnchors({1.0f, 1.0f}, {1.0f, 1.0f});
    rect->SetAnchoredPosition({-100.0f - 150.0f * float(i), -100.0f});
  }
  const auto labels = static_cast<int>(state.range(0));
  std::vector<Engine::Transform*> points;
  for (int i = 0; i < labels; ++i) {
    auto& canvas = scene.CreateObject("labels").AddComponent<Engine::Canvas>();
    canvas.SetSortOrder(-1);
    auto& badge = scene.CreateObject("badge", &canvas.GetTransform());
    badge.AddComponent<Engine::Image>().SetRaycastTarget(false);
    auto* badgeRect = badge.GetComponent<Engine::RectTransform>();
    badgeRect->SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
    badgeRect->SetSizeDelta({120.0f, 60.0f});
    auto& text = scene.CreateObject("amount", &badge.GetTransform());
    auto& amount = text.AddComponent<Engine::Text>();
    amount.SetRaycastTarget(false);
    amount.SetText("12");
    auto* textRect = text.GetComponent<Engine::RectTransform>();
    textRect->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    textRect->SetSizeDelta({0.0f, 0.0f});
    auto& point = scene.CreateObject("point");
    point.GetTransform().SetPosition({float(i % 5) * 3.0f - 6.0f, 1.0f, float(i / 5) * 3.0f});
    point.AddComponent<Engine::WorldAnchor>().SetElement(badgeRect);
    points.push_back(&point.GetTransform());
  }
  auto& input = scene.System<Engine::Input>();
  int frame = 0;
  for (auto _ : state) {
    const float sway = float(frame % 120) / 120.0f;
    camera.SetPosition({sway, 12.0f, -8.0f + sway});
    for (Engine::Transform* p : points) p->Translate({0.01f, 0.0f, 0.0f});
    input.SetPointer(frame % 40 < 30, {540.0f + 3.0f * float(frame % 40), 700.0f});
    scene.Frame(1.0 / 60.0);
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * labels);
}
BENCHMARK(BM_InterfaceFrame)->Arg(24);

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
