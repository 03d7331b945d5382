#pragma once
// Renders frames of a scene offscreen and writes the last one as a PNG. Opens a hidden window for
// the GL context, so it needs a display: under CI that is a virtual X server (xvfb-run).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backend/ScenePresenter.h"

namespace Engine {
class Scene;
}

namespace Backend {

struct ScreenshotOptions {
  double FrameSeconds = 1.0 / 60.0;  // real delta handed to Scene::Frame each frame
  PresenterOptions Presenter;
  // Called before each frame (frame index from 0): scripted input, autopilot.
  std::function<void(Engine::Scene&, int)> BeforeFrame;
};

struct ScreenshotResult {
  bool Ok = false;
  std::string Error;
  RenderStats LastFrame;                // the renderer's figures for the frame written
  double AverageCpuMilliseconds = 0.0;  // gathering + drawing, over all frames
  std::vector<uint8_t> Rgba;            // the picture, top row first
};

class Screenshot {
 public:
  // Runs `frames` frames (at least 1) at `width` x `height` pixels and writes the last to `path`
  // (no file when `path` is empty). The scene must be loaded; the engine screen is set to the
  // picture's size first.
  static ScreenshotResult RenderFramesToPng(Engine::Scene& scene, int frames, int width, int height,
                                            const std::string& path,
                                            const ScreenshotOptions& options = {});
  static bool WritePng(const std::string& path, int width, int height,
                       const std::vector<uint8_t>& rgba, std::string& error);
};

// The library entry the application calls for --screenshot.
inline ScreenshotResult RenderFramesToPng(Engine::Scene& scene, int frames, int width, int height,
                                          const std::string& path,
                                          const ScreenshotOptions& options = {}) {
  return Screenshot::RenderFramesToPng(scene, frames, width, height, path, options);
}

}  // namespace Backend
