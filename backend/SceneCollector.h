#pragma once
// Reads what a scene holds for drawing (the RenderRegistry's renderers, sprites, trails,
// particles and camera, RenderSettings, the interface canvases) into a DrawList. Engine meshes
// are uploaded once per version; static meshes that differ only by size (a wall box of any length)
// share one GPU mesh, so they draw in one instanced call (see SharedMeshTable).
//
// Main thread, after Scene::Frame and before Renderer::Render. Needs the renderer's GL context.
#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "backend/DrawList.h"
#include "backend/FigurePoser.h"
#include "backend/SharedMeshTable.h"

namespace Engine {
class Animator;
class Graphic;
class Look;
class Mesh;
class Scene;
}  // namespace Engine

namespace Backend {

class Renderer;

class SceneCollector {
 public:
  explicit SceneCollector(Renderer& renderer) : _renderer(renderer) {}

  // `width` x `height` is the viewport in pixels (zero sizes are taken as 1).
  void Collect(Engine::Scene& scene, int width, int height, DrawList& out);

  // GPU meshes made for engine meshes so far (shared ones counted once).
  size_t UploadedMeshes() const { return _uploads; }

  // What an object's drawing takes from its Engine::Look (null when it has none); Collect asks
  // these for every renderer, sprite and particle system it draws.
  static Surface SurfaceOf(const Engine::Look* look);
  static Engine::FigureModel FigureOf(const Engine::Look* look);
  // The pose for the states `animator` (on the figure or an ancestor; may be null) is in.
  static FigurePose PoseOf(const Engine::Look* look, const Engine::Animator* animator);
  // The shape drawn when no picture ships under the sprite's or particle material's name.
  static QuadShape ShapeOf(const Engine::Look* look, bool additive);

 private:
  struct MeshEntry {
    std::weak_ptr<const Engine::Mesh> Source;
    uint64_t Version = ~uint64_t{0};
    MeshId Gpu = 0;
    bool Dynamic = false;  // changed after its first upload: owns its GPU mesh, never shared
    Engine::Mat4 FromUnit{1.0f};
    bool Empty = true;
  };

  const MeshEntry* Resolve(const std::shared_ptr<Engine::Mesh>& mesh);
  void Upload(MeshEntry& entry, const Engine::Mesh& mesh);
  void CollectRenderers(Engine::Scene& scene, DrawList& out);
  void CollectFigures(Engine::Scene& scene, DrawList& out);
  void CollectSprites(Engine::Scene& scene, DrawList& out);
  void CollectEffects(Engine::Scene& scene, DrawList& out);
  void CollectInterface(Engine::Scene& scene, DrawList& out);
  // The scene's DebugDraw, when it has one and it is on; records the real time between frames.
  void CollectOverlay(Engine::Scene& scene, Engine::Vec2 viewport, DrawList& out);

  Renderer& _renderer;
  std::unordered_map<const Engine::Mesh*, MeshEntry> _meshes;
  SharedMeshTable _shared;
  std::vector<MeshId> _freeDynamic;
  std::vector<Engine::Graphic*> _graphics;
  std::vector<Engine::Vec3> _ribbonPoints;
  std::vector<float> _ribbonWidths;
  std::vector<Engine::Rgba> _ribbonColors;
  std::vector<Engine::Vec3> _unitPositions;
  std::chrono::steady_clock::time_point _lastCollect{};
  uint64_t _frame = 0;
  size_t _uploads = 0;
};

}  // namespace Backend
