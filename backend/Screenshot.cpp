#include "backend/Screenshot.h"

#include <algorithm>

#include <stb_image_write.h>

#include "backend/RenderTarget.h"
#include "backend/Window.h"
#include "engine/Core/Scene.h"
#include "engine/UI/Screen.h"

namespace Backend {

bool Screenshot::WritePng(const std::string& path, int width, int height,
                          const std::vector<uint8_t>& rgba, std::string& error) {
  if (width <= 0 || height <= 0 ||
      rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    error = "no picture to write";
    return false;
  }
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
    error = path + ": cannot be written";
    return false;
  }
  return true;
}

ScreenshotResult Screenshot::RenderFramesToPng(Engine::Scene& scene, int frames, int width,
                                               int height, const std::string& path,
                                               const ScreenshotOptions& options) {
  ScreenshotResult result;
  if (width < 1 || height < 1 || width > 8192 || height > 8192) {
    result.error = "picture size must be 1..8192 pixels a side";
    return result;
  }
  frames = std::max(frames, 1);
  WindowOptions wo;
  wo.hidden = true;
  wo.vsync = false;
  wo.width = std::min(width, 640);
  wo.height = std::min(height, 480);
  auto window = Window::Open(wo, result.error);
  if (!window) return result;
  ScenePresenter presenter;
  if (!presenter.Init(options.presenter, result.error)) return result;
  RenderTarget target;
  if (!target.Create(width, height)) {
    result.error = "offscreen framebuffer refused";
    return result;
  }
  scene.System<Engine::Screen>().SetSize(width, height);
  const double dt = options.frameSeconds > 0.0 ? options.frameSeconds : 1.0 / 60.0;
  double cpu = 0.0;
  for (int i = 0; i < frames; ++i) {
    if (options.beforeFrame) options.beforeFrame(scene, i);
    scene.Frame(dt);
    presenter.Present(scene, width, height, target.Framebuffer());
    cpu += presenter.CpuMilliseconds();
  }
  result.averageCpuMilliseconds = cpu / frames;
  result.lastFrame = presenter.Stats();
  target.ReadPixels(result.rgba);
  if (!path.empty() && !WritePng(path, width, height, result.rgba, result.error)) return result;
  result.ok = true;
  return result;
}

}  // namespace Backend
