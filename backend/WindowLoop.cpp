/*
 * Runs the game frame by frame: pump the window's events, set the scene's screen size, feed in the
 * pointer, run Scene::Frame, then present and swap. Focus changes arrive during the pump, but
 * FrameInputFeed only notes them there and passes them on around Scene::Frame. The title and the
 * report figures are handled after the swap, and the loop ends when the window closes or MaxFrames
 * is reached.
 */
#include "backend/WindowLoop.h"

#include <cstdio>
#include <string>

#include "backend/FrameClock.h"
#include "engine/Core/Scene.h"
#include "engine/Debug/DebugDraw.h"
#include "engine/Input/Input.h"
#include "engine/UI/Screen.h"

namespace Backend {

// A loss followed by a regain between two frames leaves only the regain, so the handler hears
// `true` and the pointer isn't reset.
void FrameInputFeed::OnFocusChanged(bool hasFocus) {
  _focusEvent = true;
  _focused = hasFocus;
}

void FrameInputFeed::BeforeFrame(Engine::Scene& scene, const PointerState& p) {
  Engine::Input& input = scene.System<Engine::Input>();
  if (_focusEvent) {
    _focusEvent = false;
    if (_focused) {
      _lossPending = false;
      if (_focusChanged) _focusChanged(scene, true);
    } else {
      input.ResetPointer();
      _lossPending = true;
    }
  }
  // A tap that began and ended between two frames still reaches the game as a press and a
  // release (Input accumulates the edges).
  if (p.Pressed) input.SetPointer(true, p.Position);
  if (p.Released) input.SetPointer(false, p.Position);
  // Leaves Input at the level the pointer ended on: a release and a new press within one frame go
  // in as down, up, down.
  input.SetPointer(p.Held, p.Position);
}

void FrameInputFeed::AfterFrame(Engine::Scene& scene) {
  if (!_lossPending) return;
  // Cleared before the call, so each loss is reported once.
  _lossPending = false;
  if (_focusChanged) _focusChanged(scene, false);
}

RunResult WindowLoop::Run(Engine::Scene& scene, const RunOptions& options) {
  RunResult result;
  auto window = Window::Open(options.Window, result.Error);
  if (!window) {
    result.ExitCode = 1;
    return result;
  }
  // Declared after the window, so it's destroyed while the GL context still exists.
  ScenePresenter presenter;
  if (!presenter.Init(options.Presenter, result.Error)) {
    result.ExitCode = 1;
    return result;
  }
  Engine::Screen& screen = scene.System<Engine::Screen>();
  FrameInputFeed feed(options.FocusChanged);
  const auto token = window->FocusChanged.SubscribeFn([&](bool has) { feed.OnFocusChanged(has); });

  FrameClock clock(options.ClampSeconds);
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  clock.Tick(SDL_GetPerformanceCounter(), frequency);
  double cpuTotal = 0.0;
  double reportTimer = 0.0;
  double reportCpu = 0.0;
  int reportFrames = 0;
  std::string title = options.Window.Title;
  // A value no real load count reaches, so the title is read on the first frame.
  uint64_t titleLoad = UINT64_MAX;
  double titleTimer = 0.0;
  bool overlayKey = false;
  while (window->PumpEvents()) {
    // F3 shows or hides the designers' overlay; the key is read as it stands after the events.
    const bool f3 = SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_F3] != 0;
    // Acts on the press only; a held key would otherwise flip the overlay each frame.
    if (f3 && !overlayKey) scene.System<Engine::DebugDraw>().Toggle();
    overlayKey = f3;
    screen.SetSize(window->DrawableWidth(), window->DrawableHeight());
    screen.SetDpi(window->Dpi());
    feed.BeforeFrame(scene, window->Pointer());
    if (options.BeforeFrame) options.BeforeFrame(scene);

    const double dt = clock.Tick(SDL_GetPerformanceCounter(), frequency);
    scene.Frame(dt);
    feed.AfterFrame(scene);
    presenter.Present(scene, window->DrawableWidth(), window->DrawableHeight());
    window->Swap();
    cpuTotal += presenter.CpuMilliseconds();
    ++result.Frames;
    titleTimer += dt;
    if (options.Title && (scene.LoadCount() != titleLoad || titleTimer >= 0.5)) {
      titleLoad = scene.LoadCount();
      titleTimer = 0.0;
      std::string wanted = options.Title(scene);
      if (wanted != title) {
        title = std::move(wanted);
        window->SetTitle(title);
      }
    }
    if (options.ReportSeconds > 0.0) {
      reportTimer += dt;
      reportCpu += presenter.CpuMilliseconds();
      ++reportFrames;
      // 120 frames over 2 seconds print as 60.0 fps; the sums then restart, so each line covers
      // its own interval.
      if (reportTimer >= options.ReportSeconds) {
        std::fprintf(stderr, "frame: %.1f fps, %d draw calls, %.2f ms CPU render\n",
                     reportFrames / reportTimer, presenter.Stats().DrawCalls,
                     reportCpu / reportFrames);
        reportTimer = reportCpu = 0.0;
        reportFrames = 0;
      }
    }
    if (options.MaxFrames != 0 && result.Frames >= options.MaxFrames) break;
  }
  // The handler holds `feed` by reference, and `feed` is destroyed before the window, so the
  // subscription ends here.
  window->FocusChanged.UnsubscribeFn(token);
  result.LastFrame = presenter.Stats();
  result.AverageCpuMilliseconds =
      result.Frames ? cpuTotal / static_cast<double>(result.Frames) : 0.0;
  return result;
}

}  // namespace Backend
