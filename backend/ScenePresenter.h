#pragma once
// The renderer, the scene adapter and the frame's draw list together: what the window loop and
// the screenshot path both do after Scene::Frame. Needs a current GL context for its whole life.
#include <memory>
#include <string>
#include <vector>

#include "backend/DrawList.h"
#include "backend/GlApi.h"
#include "backend/Renderer.h"

namespace Engine {
class Scene;
}

namespace Backend {

class SceneCollector;

struct PresenterOptions {
  std::string FontPath;                    // empty: DejaVu Sans Bold from the system
  std::vector<std::string> SpriteFolders;  // where <name>.png pictures are looked up
};

class ScenePresenter {
 public:
  ScenePresenter();
  ~ScenePresenter();
  ScenePresenter(const ScenePresenter&) = delete;
  ScenePresenter& operator=(const ScenePresenter&) = delete;

  bool Init(const PresenterOptions& options, std::string& error);
  // Draws the scene as it stands into `framebuffer` (0: the window).
  void Present(Engine::Scene& scene, int width, int height, GLuint framebuffer = 0);

  Renderer& GetRenderer() { return _renderer; }
  DrawList& LastDrawList() { return _list; }
  const RenderStats& Stats() const { return _renderer.Stats(); }
  // CPU milliseconds of the last Present: gathering the scene plus issuing the GL calls.
  double CpuMilliseconds() const { return _cpuMilliseconds; }

 private:
  Renderer _renderer;
  std::unique_ptr<SceneCollector> _collector;
  DrawList _list;
  double _cpuMilliseconds = 0.0;
};

}  // namespace Backend
