// CPU cost of one frame of the stress scene (4 figures, 6 monsters, 100 crystals, 200 walls):
// the scene's own frame, gathering it into a draw list, and issuing the GL calls. Needs a display;
// run as `xvfb-run -a build/<dir>/bench/bench_backend`.
#include <benchmark/benchmark.h>

#include "backend/RenderTarget.h"
#include "backend/ScenePresenter.h"
#include "backend/Window.h"
#include "demo/DemoScene.h"
#include "engine/Core/Scene.h"
#include "engine/UI/Screen.h"

namespace {

void BM_StressFrame(benchmark::State& state) {
  std::string error;
  Backend::WindowOptions wo;
  wo.Hidden = true;
  wo.Vsync = false;
  auto window = Backend::Window::Open(wo, error);
  if (!window) {
    state.SkipWithError(error.c_str());
    return;
  }
  Backend::ScenePresenter presenter;
  if (!presenter.Init({}, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const int w = 720, h = 1280;
  Backend::RenderTarget target;
  target.Create(w, h);
  Engine::Scene scene;
  Demo::DemoScene::Build(scene, Demo::DemoScene::Stress());
  scene.System<Engine::Screen>().SetSize(w, h);
  // Warm-up: buffers grow to the frame's size.
  for (int i = 0; i < 10; ++i) {
    scene.Frame(1.0 / 60.0);
    presenter.Present(scene, w, h, target.Framebuffer());
  }
  glFinish();
  double present = 0.0;
  for (auto _ : state) {
    scene.Frame(1.0 / 60.0);
    presenter.Present(scene, w, h, target.Framebuffer());
    present += presenter.CpuMilliseconds();
    // Keeps the software rasteriser from queueing frames behind the measurement.
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  state.counters["draw_calls"] = presenter.Stats().DrawCalls;
  state.counters["mesh_instances"] = presenter.Stats().MeshInstances;
  state.counters["present_ms"] = present / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StressFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
