#include "backend/Screenshot.h"

#include <SDL.h>
#include <stb_image_write.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "backend/RenderTarget.h"
#include "backend/Window.h"
#include "engine/Core/Scene.h"
#include "engine/UI/Screen.h"

namespace Backend {

namespace {

bool IsDirectory(const char* path) {
  struct stat info {};
  return path && *path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Left to itself, SDL probes its Wayland driver whenever X is not there; the Wayland client
// library then prints "XDG_RUNTIME_DIR is invalid or not set" to stderr before SDL falls back to
// its offscreen driver, so a picture that was written fine came with an error line. Where no
// Wayland compositor can be reached at all, ask for X and then offscreen rendering directly. A
// driver the user chose (SDL_VIDEODRIVER) is left alone.
void SkipUnreachableWayland() {
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen && *chosen) return;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool absoluteSocket = wayland && wayland[0] == '/';
  if (absoluteSocket || IsDirectory(std::getenv("XDG_RUNTIME_DIR"))) return;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,offscreen");
}

}  // namespace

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
    result.Error = "picture size must be 1..8192 pixels a side";
    return result;
  }
  frames = std::max(frames, 1);
  WindowOptions wo;
  wo.Hidden = true;
  wo.Vsync = false;
  wo.Width = std::min(width, 640);
  wo.Height = std::min(height, 480);
  SkipUnreachableWayland();
  auto window = Window::Open(wo, result.Error);
  if (!window) return result;
  ScenePresenter presenter;
  if (!presenter.Init(options.Presenter, result.Error)) return result;
  RenderTarget target;
  if (!target.Create(width, height)) {
    result.Error = "offscreen framebuffer refused";
    return result;
  }
  scene.System<Engine::Screen>().SetSize(width, height);
  const double dt = options.FrameSeconds > 0.0 ? options.FrameSeconds : 1.0 / 60.0;
  double cpu = 0.0;
  for (int i = 0; i < frames; ++i) {
    if (options.BeforeFrame) options.BeforeFrame(scene, i);
    scene.Frame(dt);
    presenter.Present(scene, width, height, target.Framebuffer());
    cpu += presenter.CpuMilliseconds();
  }
  result.AverageCpuMilliseconds = cpu / frames;
  result.LastFrame = presenter.Stats();
  target.ReadPixels(result.Rgba);
  if (!path.empty() && !WritePng(path, width, height, result.Rgba, result.Error)) return result;
  result.Ok = true;
  return result;
}

}  // namespace Backend
