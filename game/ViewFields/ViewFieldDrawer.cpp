#include "game/ViewFields/ViewFieldDrawer.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Jobs/FrameArena.h"
#include "engine/Jobs/Jobs.h"
#include "engine/Physics/PhysicsWorld.h"

namespace ViewFields {

namespace {

// The arena only hands out types with a trivial default constructor; ray commands, hits and the
// cone record carry default member values, so they are built in place over raw arena storage.
template <typename T>
std::span<T> FrameBuffer(Engine::FrameArena& arena, size_t count) {
  if constexpr (std::is_trivially_default_constructible_v<T>) {
    return arena.Allocate<T>(count);
  } else {
    static_assert(std::is_trivially_destructible_v<T>, "frame buffers are never destroyed");
    struct alignas(T) Slot {
      std::byte bytes[sizeof(T)];
    };
    std::span<Slot> raw = arena.Allocate<Slot>(count);
    if (raw.empty()) return {};
    T* first = ::new (static_cast<void*>(raw.data())) T();
    for (size_t i = 1; i < count; ++i) ::new (static_cast<void*>(raw.data() + i)) T();
    return {std::launder(first), count};
  }
}

}  // namespace

bool ViewFieldDrawer::CanDraw(const ViewFieldRenderer::Data& data) {
  const char* problem = data.Problem();
  if (!problem) {
    _problemReported = false;
    return true;
  }
  if (!_problemReported) {
    _problemReported = true;
    Engine::Log::Error("View field on '" + _viewField->GetGameObject().Name() + "' is not drawn: " +
                       problem + " (angle " + std::to_string(data.AngleOfView) + ", resolution " +
                       std::to_string(data.MeshResolution) + ")");
  }
  return false;
}

void ViewFieldDrawer::Start() {
  if (!_viewField) {
    Engine::Log::Error("ViewFieldDrawer on '" + GetGameObject().Name() + "' has no view field");
    return;
  }
  const ViewFieldRenderer::Data data(*_viewField);
  if (!CanDraw(data)) return;
  _totalVertices.resize(static_cast<size_t>(data.VerticesCount()));
  _totalTriangles.resize(static_cast<size_t>(data.TrianglesCount()));
}

void ViewFieldDrawer::LateUpdate() {
  if (!_viewField) return;
  const ViewFieldRenderer::Data data(*_viewField);
  if (!CanDraw(data)) return;

  const int32_t r = data.RaycastsCount();
  const auto rays = static_cast<size_t>(r);
  // Settings are fixed after the first frame; should they change anyway, the copy below must
  // still see equal lengths.
  if (_totalVertices.size() != rays + 1 || _totalTriangles.size() != 3 * rays - 3) {
    _totalVertices.resize(rays + 1);
    _totalTriangles.resize(3 * rays - 3);
  }

  Engine::Scene& scene = GetScene();
  Engine::FrameArena& arena = scene.System<Engine::FrameArena>();
  const Engine::PhysicsWorld& world = scene.System<Engine::PhysicsWorld>();

  _dataArray = FrameBuffer<ViewFieldRenderer::Data>(arena, 1);
  _dataArray[0] = data;

  _raycastCommands = FrameBuffer<Engine::RaycastCommand>(arena, rays);
  _prepareRaycastsJob = ViewFieldRaycastsPrepareJob(_dataArray, _raycastCommands, r);
  _prepareJobHandle = Engine::Jobs::ScheduleParallelFor(
      1, 0, [job = &_prepareRaycastsJob](size_t i) { job->Execute(static_cast<int>(i)); });

  _raycastResults = FrameBuffer<Engine::RaycastHit>(arena, _raycastCommands.size());
  _raycastsJobHandle = Engine::RaycastCommand::ScheduleBatch(world, _raycastCommands,
                                                             _raycastResults, 0, _prepareJobHandle);

  _vertices = FrameBuffer<Engine::Vec3>(arena, rays + 1);
  _triangles = FrameBuffer<int32_t>(arena, 3 * rays - 3);
  _calculationsJob = ViewFieldCalculationsJob(_dataArray, _raycastResults, _raycastCommands,
                                              _triangles, _vertices, r, r + 1, 3 * r - 3);
  _calculationsJobHandle = Engine::Jobs::ScheduleParallelFor(
      1, 0, [job = &_calculationsJob](size_t i) { job->Execute(static_cast<int>(i)); },
      _raycastsJobHandle);

  _calculationsJobHandle.Complete();

  std::copy(_vertices.begin(), _vertices.end(), _totalVertices.begin());
  std::copy(_triangles.begin(), _triangles.end(), _totalTriangles.begin());
  _viewField->DrawFieldOfView(_totalVertices, _totalTriangles);

  _dataArray = {};
  _raycastCommands = {};
  _raycastResults = {};
  _vertices = {};
  _triangles = {};
  _prepareJobHandle = {};
  _raycastsJobHandle = {};
  _calculationsJobHandle = {};
  _prepareRaycastsJob = {};
  _calculationsJob = {};
}

}  // namespace ViewFields
