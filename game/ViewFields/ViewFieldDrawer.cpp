#include "game/ViewFields/ViewFieldDrawer.h"

#include <algorithm>
#include <bit>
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
#include "engine/Render/Mesh.h"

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
    // Every element is built below, so the zero-fill would only write the storage twice.
    std::span<Slot> raw = arena.AllocateUninitialized<Slot>(count);
    if (raw.empty()) return {};
    T* first = ::new (static_cast<void*>(raw.data())) T();
    for (size_t i = 1; i < count; ++i) ::new (static_cast<void*>(raw.data() + i)) T();
    return {std::launder(first), count};
  }
}

// Rays per piece of a cone's prepare and calculation jobs, at least: below this a second
// thread's hand-over costs more than it saves.
constexpr size_t kMinRaysPerPiece = 256;

// A cone's rays are cut into at most one piece per worker, as its batched raycast is.
size_t PieceCount(size_t rays) {
  const auto workers = static_cast<size_t>(std::max(Engine::Jobs::WorkerCount(), 1));
  return std::max<size_t>(1, std::min(workers, rays / kMinRaysPerPiece));
}

int32_t PieceBegin(size_t piece, size_t pieces, int32_t rays) {
  return static_cast<int32_t>(static_cast<int64_t>(rays) * static_cast<int64_t>(piece) /
                              static_cast<int64_t>(pieces));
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
  _directions.resize(static_cast<size_t>(data.RaycastsCount()));
  _directionsReady = false;
}

void ViewFieldDrawer::LateUpdate() {
  if (!_viewField) return;
  const ViewFieldRenderer::Data data(*_viewField);
  if (!CanDraw(data)) return;

  const int32_t r = data.RaycastsCount();
  const auto rays = static_cast<size_t>(r);
  // Settings are fixed after the first frame; should they change anyway, the copy below must
  // still see equal lengths.
  if (_totalVertices.size() != rays + 1 || _totalTriangles.size() != 3 * rays - 3 ||
      _directions.size() != rays) {
    _totalVertices.resize(rays + 1);
    _totalTriangles.resize(3 * rays - 3);
    _directions.resize(rays);
    _directionsReady = false;
  }
  const DirectionsKey key{std::bit_cast<uint32_t>(data.EulerAngles.y),
                          std::bit_cast<uint32_t>(data.AngleOfView),
                          std::bit_cast<uint32_t>(data.LeftoverAngleOfView),
                          data.ForwardViewStepsCount, data.AroundViewStepsCount};
  if (!(key == _directionsKey)) _directionsReady = false;

  Engine::Scene& scene = GetScene();
  Engine::FrameArena& arena = scene.System<Engine::FrameArena>();
  const Engine::PhysicsWorld& world = scene.System<Engine::PhysicsWorld>();
  // The buffers are given back at the end of the step, so the next cone's step reuses the same
  // memory while it is still in cache.
  const Engine::FrameArena::Marker frameStart = arena.Mark();

  _dataArray = FrameBuffer<ViewFieldRenderer::Data>(arena, 1);
  _dataArray[0] = data;

  // The prepare, calculation and normal jobs are cut into pieces of the fan like the raycast
  // batch is, so that every stage uses every worker; pieces write disjoint slots, and each
  // one's results equal what the single-index job would write there.
  const size_t pieces = PieceCount(rays);
  _raycastCommands = FrameBuffer<Engine::RaycastCommand>(arena, rays);
  _prepareRaycastsJob = ViewFieldRaycastsPrepareJob(_dataArray, _raycastCommands, r);
  _prepareRaycastsJob.Directions = _directions;
  _prepareRaycastsJob.DirectionsReady = _directionsReady;
  _prepareJobHandle = Engine::Jobs::ScheduleParallelFor(
      pieces, 1, [job = &_prepareRaycastsJob, pieces, r](size_t p) {
        job->ExecuteSlots(0, PieceBegin(p, pieces, r), PieceBegin(p + 1, pieces, r));
      });

  _raycastResults = FrameBuffer<Engine::RaycastHit>(arena, _raycastCommands.size());
  _raycastsJobHandle = Engine::RaycastCommand::ScheduleBatch(world, _raycastCommands,
                                                             _raycastResults, 0, _prepareJobHandle);

  _vertices = FrameBuffer<Engine::Vec3>(arena, rays + 1);
  _triangles = FrameBuffer<int32_t>(arena, 3 * rays - 3);
  _calculationsJob = ViewFieldCalculationsJob(_dataArray, _raycastResults, _raycastCommands,
                                              _triangles, _vertices, r, r + 1, 3 * r - 3);
  _calculationsJobHandle = Engine::Jobs::ScheduleParallelFor(
      pieces, 1,
      [job = &_calculationsJob, pieces, r](size_t p) {
        job->ExecuteRays(0, PieceBegin(p, pieces, r), PieceBegin(p + 1, pieces, r));
      },
      _raycastsJobHandle);

  // The fan's normals straight from its vertices, as the mesh would recompute them from the
  // index list, on the workers too. Vertex 0 sums every face, so the first piece is shorter.
  const std::span<Engine::Vec3> normals = arena.AllocateUninitialized<Engine::Vec3>(rays + 1);
  const Engine::JobHandle normalsHandle = Engine::Jobs::ScheduleParallelFor(
      pieces, 1,
      [vertices = std::span<const Engine::Vec3>(_vertices), normals, pieces](size_t p) {
        auto begin = [&](size_t q) {
          return q == 0 ? 0 : vertices.size() * (5 * q - 2) / (5 * pieces - 2);
        };
        Engine::Mesh::FanNormals(vertices, normals, begin(p), begin(p + 1));
      },
      _calculationsJobHandle);

  normalsHandle.Complete();
  _directionsKey = key;
  _directionsReady = true;

  std::copy(_vertices.begin(), _vertices.end(), _totalVertices.begin());
  std::copy(_triangles.begin(), _triangles.end(), _totalTriangles.begin());
  _viewField->DrawFieldOfView(_totalVertices, _totalTriangles, normals);

  _dataArray = {};
  _raycastCommands = {};
  _raycastResults = {};
  _vertices = {};
  _triangles = {};
  arena.Rewind(frameStart);
  _prepareJobHandle = {};
  _raycastsJobHandle = {};
  _calculationsJobHandle = {};
  _prepareRaycastsJob = {};
  _calculationsJob = {};
}

}  // namespace ViewFields
