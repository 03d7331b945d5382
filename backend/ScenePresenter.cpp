/*
 * Runs a frame in two steps, gathering the scene into a draw list and then rendering that list,
 * and times both; Present does nothing until Init has succeeded once, because the collector is
 * created last.
 */
#include "backend/ScenePresenter.h"

#include <chrono>

#include "backend/SceneCollector.h"

namespace Backend {

// Both are defined here, where SceneCollector is complete, since unique_ptr cannot delete a type
// that is only forward declared.
ScenePresenter::ScenePresenter() = default;
ScenePresenter::~ScenePresenter() = default;

bool ScenePresenter::Init(const PresenterOptions& options, std::string& error) {
  if (!_renderer.Init(error, options.FontPath)) return false;
  for (const std::string& folder : options.SpriteFolders) _renderer.AddSpriteFolder(folder);
  _collector = std::make_unique<SceneCollector>(_renderer);
  return true;
}

void ScenePresenter::Present(Engine::Scene& scene, int width, int height, GLuint framebuffer) {
  if (!_collector) return;
  const auto started = std::chrono::steady_clock::now();
  _collector->Collect(scene, width, height, _list);
  _renderer.Render(_list, width, height, framebuffer);
  _cpuMilliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace Backend
