#pragma once
// The interactive game: a window, the pointer fed to the scene's Input, Scene::Frame at the
// display rate with the real frame time (long frames clamped), the scene drawn and shown.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "backend/ScenePresenter.h"
#include "backend/Window.h"

namespace Engine {
class Scene;
}

namespace Backend {

struct RunOptions {
  WindowOptions Window;
  PresenterOptions Presenter;
  double ClampSeconds = 0.1;  // longest real delta one frame may report
  // 0: until the window closes. Otherwise stop after this many frames (smoke tests, demos).
  uint64_t MaxFrames = 0;
  // Focus lost (false) or regained (true); the game binds its pause panel here. Runs between
  // frames; the scene may be changed freely.
  std::function<void(Engine::Scene&, bool)> FocusChanged;
  // Before each Scene::Frame, after the window's pointer reached the scene's Input: a script or
  // the autopilot may set the pointer over it.
  std::function<void(Engine::Scene&)> BeforeFrame;
  // The window's title for the scene as it stands; read after a (re)load and then twice a
  // second, and applied when it changed.
  std::function<std::string(const Engine::Scene&)> Title;
  // Every this many seconds of real time, a line of frame figures goes to stderr (0: never).
  double ReportSeconds = 0.0;
};

struct RunResult {
  int ExitCode = 0;  // 0 when the window was closed normally
  std::string Error;
  uint64_t Frames = 0;
  double AverageCpuMilliseconds = 0.0;  // gathering + drawing per frame
  RenderStats LastFrame;
};

// What the window hands the scene around each frame: the pointer, and focus changes in the order
// a lifted finger needs. Losing focus lets a held pointer go (Input::ResetPointer), and the game
// hears of the loss only after the frame that carries that release, so the touch input still
// raises its release (the joystick hides, the runner stops) before a pause switches it off.
// Regaining focus is passed on at once. Main thread only.
class FrameInputFeed {
 public:
  using FocusHandler = std::function<void(Engine::Scene&, bool)>;

  explicit FrameInputFeed(FocusHandler focusChanged) : _focusChanged(std::move(focusChanged)) {}

  // From the window's FocusChanged, any number of times between two frames; the last one holds.
  void OnFocusChanged(bool hasFocus);
  // Just before Scene::Frame, with the window's pointer for this frame.
  void BeforeFrame(Engine::Scene& scene, const PointerState& pointer);
  // Just after Scene::Frame.
  void AfterFrame(Engine::Scene& scene);

 private:
  FocusHandler _focusChanged;
  bool _focusEvent = false;
  bool _focused = true;
  bool _lossPending = false;
};

class WindowLoop {
 public:
  static RunResult Run(Engine::Scene& scene, const RunOptions& options = {});
};

inline RunResult RunWindow(Engine::Scene& scene, const RunOptions& options = {}) {
  return WindowLoop::Run(scene, options);
}

}  // namespace Backend
