/*
 * Runs particle systems, trails, a mesh rebuilt every frame and pointer events over a stack of
 * buttons in one scene, and demands that no frame allocates after a warm-up. Small helper
 * components keep the parts busy by replaying finished effects, moving the trails, rebuilding the
 * fan and counting pointer events. The warm-up lets buffers reach their working size, so it has to
 * run before the counter is made.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AllocationCounter.h"
#include "engine/Input/Input.h"
#include "engine/Render/Mesh.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Render/RenderRegistry.h"
#include "engine/Render/Trail.h"
#include "engine/UI/Canvas.h"
#include "engine/UI/IPointerClickHandler.h"
#include "engine/UI/IPointerDownHandler.h"
#include "engine/UI/Image.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Screen.h"
#include "engine/UI/UISystem.h"
#include "tests/engine/Core/TestScene.h"

namespace {

// A pooled pick-up effect: replays itself from its stopped notification, moved somewhere new.
class Replayer : public Engine::Component {
 public:
  int Plays = 0;
  void OnEffectStopped() override {
    GetTransform().SetPosition({float(Plays % 5), 0, 0});
    ++Plays;
    GetComponent<Engine::ParticleSystem>()->Play();
  }
};

class Flyer : public Engine::Component {
 public:
  // Moves 0.1 a frame, twice the trails' minimum vertex distance of 0.05, and jumps from 11.9 back
  // to 0 every 120 frames.
  void Update() override {
    const float x = float(GetTime().FrameCount() % 120) * 0.1f;
    GetTransform().SetPosition({x, 1, 0});
  }
};

class Counter : public Engine::Component,
                public Engine::IPointerDownHandler,
                public Engine::IPointerClickHandler {
 public:
  int Downs = 0, Clicks = 0;
  void OnPointerDown(const Engine::PointerEventData&) override { ++Downs; }
  void OnPointerClick(const Engine::PointerEventData&) override { ++Clicks; }
};

// Rebuilds a fan mesh of the same size every frame, like the view-field cone.
class FanBuilder : public Engine::Component {
 public:
  Engine::Mesh Mesh{"fan"};
  std::vector<Engine::Vec3> Vertices = std::vector<Engine::Vec3>(65);
  std::vector<int32_t> Triangles;
  FanBuilder() {
    // Vertex 0 is the centre and 1 to 64 the rim, which makes 63 triangles, the last one 0, 63,
    // 64.
    for (int32_t i = 1; i < 64; ++i) Triangles.insert(Triangles.end(), {0, i, i + 1});
  }
  void LateUpdate() override {
    const float t = float(GetTime().FrameCount());
    for (size_t i = 1; i < Vertices.size(); ++i)
      Vertices[i] = {std::sin(float(i) * 0.1f + t), 0, std::cos(float(i) * 0.1f)};
    Mesh.Clear();
    Mesh.SetVertices(Vertices);
    Mesh.SetTriangles(Triangles);
    Mesh.RecalculateNormals();
  }
};

TEST(EffectsAllocationTest, SteadyEffectsMeshesAndPointerDispatchAllocateNothingPerFrame) {
  EngineTest::TestScene t;
  t.Scene.System<Engine::Screen>().SetSize(1000, 1000);

  Replayer* replayer = nullptr;
  for (int i = 0; i < 8; ++i) {
    auto& go = t.Scene.CreateObject("fx");
    auto& ps = go.AddComponent<Engine::ParticleSystem>();
    Engine::ParticleSystem::Settings s;
    s.Duration = 0.3f;
    s.Looping = i % 2 == 0;
    s.EmissionRate = 40.0f;
    s.Bursts = {{0.0f, 10}};
    s.StartLifetime = {0.2f, 0.4f};
    s.UseColorOverLifetime = true;
    s.ColorOverLifetime = Engine::ColorGradient({{0, 1, 1, 1}, {1, 1, 0, 0}}, {{0, 1}, {1, 0}});
    ps.SetSettings(s);
    // Odd systems do not loop, so they need a Replayer to start again. The pointer ends up on the
    // last one's, from i = 7.
    if (!s.Looping) replayer = &go.AddComponent<Replayer>();
    ps.Play();
  }
  for (int i = 0; i < 4; ++i) {
    auto& go = t.Scene.CreateObject("crystal");
    go.AddComponent<Flyer>();
    go.AddComponent<Engine::Trail>().SetMinVertexDistance(0.05f);
  }
  t.Scene.CreateObject("fan").AddComponent<FanBuilder>();

  auto& canvas = t.Scene.CreateObject("canvas").AddComponent<Engine::Canvas>();
  Counter* button = nullptr;
  for (int i = 0; i < 10; ++i) {
    auto& go = t.Scene.CreateObject("button", &canvas.GetTransform());
    go.AddComponent<Engine::Image>();
    go.GetComponent<Engine::RectTransform>()->SetSizeDelta({80, 80});
    // The ten are given no positions of their own, and the pointer stays on the last one made,
    // which is the one expected to take the clicks.
    button = &go.AddComponent<Counter>();
  }

  auto& input = t.Scene.System<Engine::Input>();
  auto frame = [&](int i) {
    // Press, drag about and release over the buttons, twice a second.
    const int phase = i % 30;
    // Down for phases 0 to 19, up for 20 to 29, while x drifts from 500 to 529: little enough for
    // press and release to hit the same 80-wide button.
    input.SetPointer(phase < 20, {500.0f + float(phase), 500.0f});
    t.Step();
  };
  // 240 frames make two rounds of the flyers' path and eight pointer cycles; the 600 counted ones
  // carry on from there with twenty more cycles.
  for (int i = 0; i < 240; ++i) frame(i);

  const int playsBefore = replayer->Plays;
  const int clicksBefore = button->Clicks;
  EngineTest::AllocationCounter counter;
  for (int i = 240; i < 840; ++i) frame(i);
  EXPECT_EQ(counter.Count(), 0u);
  // The counted frames did run every path: replays from notifications and full clicks.
  EXPECT_GT(replayer->Plays, playsBefore + 5);
  EXPECT_GT(button->Clicks, clicksBefore + 5);
  EXPECT_GT(t.Scene.System<Engine::RenderRegistry>().ParticleSystems().size(), 0u);
}

}  // namespace
