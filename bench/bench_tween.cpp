// Per-frame cost of the tween and animation passes at the sizes a busy level reaches.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/Animation/AnimationSystem.h"
#include "engine/Animation/Animator.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Tween/Tween.h"
#include "engine/Tween/TweenSystem.h"

namespace {

// One 60 Hz frame in seconds, given to both arguments of Advance, so the simulated time per
// iteration stays fixed however fast the benchmark itself runs.
constexpr float kFrame = 1.0f / 60.0f;

// 1,000 endless transform tweens (moves, scales and paths) advanced once per iteration.
void BM_TweenPass1000(benchmark::State& state) {
  Engine::Log::SetConsoleEnabled(false);
  Engine::Scene scene;
  Engine::Tween::SetCapacity(scene, 1000, 100);
  const Engine::Vec3 path[] = {{0, 0, 0}, {1, 0, 2}, {3, 1, 2}, {4, 0, 0}};
  // The kinds alternate by i % 3, so 334 moves, 333 scales and 333 paths are interleaved rather
  // than grouped by kind.
  for (int i = 0; i < 1000; ++i) {
    Engine::Transform& t = scene.CreateObject("t").GetTransform();
    const float f = static_cast<float>(i);
    switch (i % 3) {
      case 0:
        // Durations run from 1.0 s at i = 0 to 1.999 s at i = 999, so the moves do not all wrap
        // round in the same pass.
        Engine::Tween::Move(t, Engine::Vec3{f, 1.0f, -f}, 1.0f + 0.001f * f).SetLoops(-1);
        break;
      case 1:
        Engine::Tween::Scale(t, 2.0f, 0.5f).SetEase(Engine::Ease::OutBack).SetLoops(-1);
        break;
      default:
        Engine::Tween::Path(t, path, 2.0f, Engine::PathSpace::Local)
            .SetEase(Engine::Ease::Linear)
            .SetLoops(-1);
        break;
    }
  }
  Engine::TweenSystem& system = scene.System<Engine::TweenSystem>();
  for (auto _ : state) {
    // Advancing the system directly, not through Scene::Frame, keeps the rest of the frame out of
    // the measurement.
    system.Advance(kFrame, kFrame);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TweenPass1000);

// 1,000 float tweens through callbacks, each completing and replaced by a new one from its
// OnComplete: the churn of slots being recycled.
void BM_TweenChurn1000(benchmark::State& state) {
  Engine::Log::SetConsoleEnabled(false);
  Engine::Scene scene;
  Engine::Tween::SetCapacity(scene, 1000, 100);
  std::vector<float> values(1000, 0.0f);
  // Starts a 0.1 s tween on one float and hands a copy of itself to OnComplete, so each completion
  // starts the successor. Value points into `values`, which is never resized while tweens run.
  struct Restarter {
    Engine::Scene* Scene;
    float* Value;
    void operator()() const {
      // The pointer is captured by value because the Restarter may be a temporary, as in the loop
      // below, and is gone before the tween's first step.
      Engine::Tween::Float(*Scene, 0.0f, 1.0f, 0.1f, [v = Value](float x) {
        *v = x;
      }).OnComplete(Restarter{Scene, Value});
    }
  };
  for (float& v : values) Restarter{&scene, &v}();
  Engine::TweenSystem& system = scene.System<Engine::TweenSystem>();
  // All the tweens start together with equal durations, so completions come in bursts of 1,000
  // about every sixth pass (0.1 s at 60 Hz); the reported time averages these with the quiet
  // passes.
  for (auto _ : state) {
    system.Advance(kFrame, kFrame);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TweenChurn1000);

// 100 participant-style animators with footstep events.
void BM_AnimatorPass100(benchmark::State& state) {
  Engine::Log::SetConsoleEnabled(false);
  Engine::Scene scene;
  auto c = std::make_shared<Engine::AnimatorController>();
  const int moving = c->AddBool("IsMoving");
  const int idle = c->AddState(0, "Idle", {"Idle", 1.0f, true, {}});
  const int run = c->AddState(
      0, "Run", {"Run", 0.6f, true, {{"SetLeftFootprint", 0.25f}, {"SetRightFootprint", 0.75f}}});
  c->AddTransition(0, idle, run).If(moving).Duration(0.1f);
  c->AddTransition(0, run, idle).IfNot(moving).Duration(0.1f);
  for (int i = 0; i < 100; ++i) {
    auto& a = scene.CreateObject("m").AddComponent<Engine::Animator>(c);
    // The flag is set once and never toggled, so 50 animators keep the run condition and 50 the
    // idle one, and transitions do not recur during the measurement.
    a.SetBool(moving, i % 2 == 0);
  }
  Engine::AnimationSystem& system = scene.System<Engine::AnimationSystem>();
  for (auto _ : state) {
    system.Advance(kFrame, kFrame);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_AnimatorPass100);

}  // namespace

BENCHMARK_MAIN();
