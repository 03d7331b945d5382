#include "game/ViewFields/ViewFieldDrawer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Physics/PhysicsWorld.h"
#include "engine/Render/Mesh.h"
#include "game/ViewFields/ViewFieldBatch.h"
#include "game/ViewFields/ViewFieldCulling.h"

namespace ViewFields {

namespace {

// A ray's share of the work: a fixed part plus the cells it crosses, so the long forward rays
// weigh more than the short ones around (as the batched raycast weighs them).
double RayCost(float distance) {
  // A NaN length casts nothing and so weighs the fixed part only.
  return 1.0 + (distance > 0.0f ? double(std::min(distance, 64.0f)) * 0.5 : 0.0);
}

// Where each piece of the fan begins so that the pieces take equal shares of the cost, each at
// least kMinRaysPerPiece long: forward slots 0 .. F - 2, then the around slots. bounds gets
// pieces + 1 entries.
void CostPieces(const ViewFieldRenderer::Data& data, std::span<int32_t> bounds) {
  const size_t pieces = bounds.size() - 1;
  const int32_t r = data.RaycastsCount();
  const int32_t longRays = data.ForwardViewStepsCount - 1;
  const double longCost = RayCost(data.RangeOfView);
  const double shortCost = RayCost(data.BackRangeOfView);
  const double total = longCost * longRays + shortCost * (r - longRays);
  const auto minRays = static_cast<int64_t>(ViewFieldDrawer::kMinRaysPerPiece);
  bounds[0] = 0;
  bounds[pieces] = r;
  for (size_t p = 1; p < pieces; ++p) {
    const double target = total * double(p) / double(pieces);
    const double longPart = longCost * longRays;
    const double slot =
        target <= longPart ? target / longCost : double(longRays) + (target - longPart) / shortCost;
    auto begin = static_cast<int64_t>(std::llround(slot));
    begin = std::clamp<int64_t>(begin, static_cast<int64_t>(p) * minRays,
                                r - static_cast<int64_t>(pieces - p) * minRays);
    bounds[p] = static_cast<int32_t>(std::max<int64_t>(begin, bounds[p - 1]));
  }
}

// A thread's ray commands and hits for the pieces it runs, indexed by the ray's slot in its fan.
// Grown to the longest fan the thread has drawn, so it allocates only while warming up.
struct RayScratch {
  std::vector<Engine::RaycastCommand> Commands;
  std::vector<Engine::RaycastHit> Hits;
};

RayScratch& ThreadRayScratch(size_t rays) {
  thread_local RayScratch scratch;
  if (scratch.Commands.size() < rays) {
    scratch.Commands.resize(rays);
    scratch.Hits.resize(rays);
  }
  return scratch;
}

// Records are compared as bytes, which needs them to have no padding.
static_assert(sizeof(ViewFieldRenderer::Data) == sizeof(Engine::Vec3) + sizeof(Engine::Mat4) +
                                                     6 * sizeof(float) + 2 * sizeof(int32_t) +
                                                     sizeof(Engine::LayerSet));

template <typename T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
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
  _totalTriangles.resize(static_cast<size_t>(data.TrianglesCount()));
  _directions.resize(static_cast<size_t>(data.RaycastsCount()));
  _directionsReady = false;
  _drawnDrawing = kNoDrawing;
  ReservePieces(static_cast<size_t>(data.RaycastsCount()));
}

void ViewFieldDrawer::ReservePieces(size_t rays) {
  // The batch cuts a fan into as many pieces as the frame's queue calls for: room for the most.
  _pieceBounds.reserve(std::max<size_t>(1, rays / kMinRaysPerPiece) + 1);
}

bool ViewFieldDrawer::LastDrawStillHolds(const ViewFieldRenderer::Data& data,
                                         const Engine::PhysicsWorld& world) const {
  const Engine::MeshPtr& mesh = _viewField->GetMesh();
  return DrawingFinished() && mesh && mesh->Version() == _lastMeshVersion &&
         world.StaticStamp() == _lastStaticStamp && SameBits(data, _pendingData) &&
         !world.HasMovingColliders(data.ObstacleLayer);
}

void ViewFieldDrawer::LateUpdate() {
  if (!_viewField) return;
  const ViewFieldRenderer::Data data(*_viewField);
  if (!CanDraw(data)) return;

  const int32_t r = data.RaycastsCount();
  const auto rays = static_cast<size_t>(r);
  // Settings are fixed after the first frame; should they change anyway, the arrays below must
  // still have the fan's lengths.
  if (_totalTriangles.size() != 3 * rays - 3 || _directions.size() != rays) {
    _totalTriangles.resize(3 * rays - 3);
    _directions.resize(rays);
    _directionsReady = false;
    ReservePieces(rays);
  }
  const DirectionsKey key{std::bit_cast<uint32_t>(data.AngleOfView),
                          std::bit_cast<uint32_t>(data.LeftoverAngleOfView),
                          data.ForwardViewStepsCount, data.AroundViewStepsCount};

  Engine::Scene& scene = GetScene();
  const Engine::PhysicsWorld& world = scene.System<Engine::PhysicsWorld>();
  if (LastDrawStillHolds(data, world)) return;
  _world = &world;
  _pendingKey = key;
  _pendingStaticStamp = world.StaticStamp();
  // The last drawing is now the one queued, or none until it is finished: _pendingData is what
  // the last drawing was made from once it is done, so no copy of it is written on the drawing
  // thread for the main thread to read back (the record is two cache lines).
  ++_queuedDrawing;
  _pendingData = data;
  _queued = true;
  scene.System<ViewFieldBatch>().Add(*this);
}

bool ViewFieldDrawer::Ready() {
  const ViewFieldRenderer::Data& data = _pendingData;
  // Asked here rather than when queued: the camera has made its move of the frame by now.
  if (!ConeMayBeSeen(GetScene(), data.Position, std::max(data.RangeOfView, data.BackRangeOfView))) {
    _queued = false;
    return false;
  }
  const int32_t r = data.RaycastsCount();
  const auto rays = static_cast<size_t>(r);
  // The vertices and normals are written straight into the mesh.
  const Engine::Mesh::VertexStorage storage = _viewField->BeginFieldOfView(rays + 1);
  if (storage.Vertices.size() != rays + 1 || storage.Normals.size() != rays + 1) {
    _queued = false;
    return false;
  }
  _drawNanos.store(0, std::memory_order_relaxed);
  _vertices = storage.Vertices;
  _normals = storage.Normals;
  _triangles = _totalTriangles;
  _directionsUsable = _directionsReady && _pendingKey == _directionsKey;
  return true;
}

void ViewFieldDrawer::OnDestroy() {
  if (!_queued) return;
  if (ViewFieldBatch* batch = GetScene().FindSystem<ViewFieldBatch>()) batch->Forget(*this);
  _queued = false;
}

size_t ViewFieldDrawer::PieceLimit() const {
  return std::max<size_t>(1, static_cast<size_t>(_pendingData.RaycastsCount()) / kMinRaysPerPiece);
}

void ViewFieldDrawer::CutInto(size_t pieces) {
  pieces = std::clamp<size_t>(pieces, 1, PieceLimit());
  const int32_t r = _pendingData.RaycastsCount();
  if (_pieceBounds.size() != pieces + 1 || _pieceBoundsRays != r) {
    _pieceBounds.resize(pieces + 1);
    CostPieces(_pendingData, _pieceBounds);
    _pieceBoundsRays = r;
  }
  // Vertex 0 is the cone's origin, read by every piece's normals: cut, it is put in place before
  // any piece runs, and the piece with ray 0 leaves it alone; whole, the piece writes it.
  if (pieces > 1) _vertices[0] = Engine::Vec3(0.0f);
  _piecesLeft.store(static_cast<uint32_t>(pieces), std::memory_order_relaxed);
  _piecesUndrawn.store(static_cast<uint32_t>(pieces), std::memory_order_relaxed);
}

// Rays are independent of each other, so a piece takes its rays from their layout through
// their raycasts to their mesh data and the normals of the vertices whose neighbours are all
// its own; pieces write disjoint slots and what each writes equals what the single-cone jobs,
// the whole batch of raycasts and the whole fan's normals write there.
void ViewFieldDrawer::DrawPiece(size_t p) {
  const size_t pieces = _pieceBounds.size() - 1;
  const int32_t begin = _pieceBounds[p];
  const int32_t end = _pieceBounds[p + 1];
  const auto first = static_cast<size_t>(begin);
  const auto count = static_cast<size_t>(end - begin);
  // The fan's rays are flat and share their origin, so among walls that stand square the world
  // gives each ray's end from its direction's x and z alone: no command or hit is written and
  // read back, and the ends stay in this thread's cache from the cast to the mesh data. The
  // long rays and the short ones are two fans. Anything else the world hands back, and the
  // piece is cast as commands.
  struct FlatScratch {
    std::vector<float> DirX, DirZ, EndX, EndY, EndZ;
  };
  thread_local FlatScratch flat;
  const auto rays = static_cast<size_t>(_pieceBoundsRays);
  if (flat.DirX.size() < rays)
    for (std::vector<float>* v : {&flat.DirX, &flat.DirZ, &flat.EndX, &flat.EndY, &flat.EndZ})
      v->resize(rays);
  const ViewFieldRenderer::Data& data = _pendingData;
  // The jobs are set up here, on the thread that runs them, from what the main thread left in
  // the drawer: built there, they were some more cache lines each piece had to fetch from the
  // main thread's core, and the finished drawing wrote back.
  const std::span<const ViewFieldRenderer::Data> dataArray(&_pendingData, 1);
  const int32_t r = data.RaycastsCount();
  ViewFieldRaycastsPrepareJob prepare(dataArray, {}, r);
  prepare.Directions = _directions;
  prepare.DirectionsReady = _directionsUsable;
  ViewFieldCalculationsJob calculate(dataArray, {}, {}, _triangles, _vertices, r, r + 1, 3 * r - 3);
  const bool writeOrigin = pieces == 1;
  prepare.ExecuteFlatSlots(0, begin, end, flat.DirX, flat.DirZ);
  const int32_t longEnd = std::clamp(data.ForwardViewStepsCount - 1, begin, end);
  auto castFlat = [&](int32_t from, int32_t to, float range) {
    if (from == to) return true;
    const auto at = static_cast<size_t>(from);
    const auto n = static_cast<size_t>(to - from);
    return _world->RaycastFlatFanEnds(
        data.Position, range, data.ObstacleLayer, Engine::QueryTriggers::Collide,
        std::span<const float>(flat.DirX).subspan(at, n),
        std::span<const float>(flat.DirZ).subspan(at, n), std::span(flat.EndX).subspan(at, n),
        std::span(flat.EndY).subspan(at, n), std::span(flat.EndZ).subspan(at, n));
  };
  if (castFlat(begin, longEnd, data.RangeOfView) && castFlat(longEnd, end, data.BackRangeOfView)) {
    calculate.ExecuteEnds(0, begin, end, {flat.EndX, flat.EndY, flat.EndZ}, writeOrigin);
  } else {
    // A piece's commands and hits are needed only while it runs: they go into this thread's own
    // buffers, which stay in its cache from piece to piece, instead of the fan's.
    RayScratch& scratch = ThreadRayScratch(rays);
    const std::span<Engine::RaycastCommand> commands(scratch.Commands.data(),
                                                     scratch.Commands.size());
    const std::span<Engine::RaycastHit> hits(scratch.Hits.data(), scratch.Hits.size());
    prepare.Commands = commands;
    prepare.ExecuteSlots(0, begin, end);
    _world->RaycastBatch(commands.subspan(first, count), hits.subspan(first, count));
    calculate.Commands = commands;
    calculate.RaycastResults = hits;
    calculate.ExecuteRays(0, begin, end, writeOrigin);
  }
  // Ray i ends at vertex i + 1, whose normal needs vertices i and i + 2 as well. The fan is cut
  // after the piece's last vertex: the next piece may be writing the ones beyond.
  const std::span<const Engine::Vec3> vertices = _vertices;
  if (pieces == 1) {
    // The whole fan: vertex 0's normal comes with the others'.
    Engine::Mesh::FanNormals(vertices, _normals, 0, vertices.size());
    _trianglesHeld = TrianglesHeld();
    return;
  }
  const size_t lo = p == 0 ? 1 : first + 2;
  const size_t hi = p + 1 == pieces ? vertices.size() : first + count;
  const size_t seen = std::min(vertices.size(), first + count + 1);
  Engine::Mesh::FanNormals(vertices.first(seen), _normals.first(seen), lo, hi);
  // Whoever ends the fan's last piece sees every vertex (the count orders the pieces' writes
  // before it) and adds the normals no piece could: at the cuts, and vertex 0's over every face,
  // summed as the whole fan's are, so the bits never depend on the cuts.
  if (_piecesLeft.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  for (size_t q = 1; q < pieces; ++q) {
    const auto b = static_cast<size_t>(_pieceBounds[q]);
    Engine::Mesh::FanNormals(vertices, _normals, b, b + 2);
  }
  Engine::Mesh::FanNormals(vertices, _normals, 0, 1);
  // Some thousands of indices: compared here, in parallel with the other cones' pieces, rather
  // than on the main thread once they are all done.
  _trianglesHeld = TrianglesHeld();
}

bool ViewFieldDrawer::TrianglesHeld() const {
  return std::ranges::equal(_viewField->GetMesh()->Triangles(), _totalTriangles);
}

void ViewFieldDrawer::FinishDraw(bool piecesRan) {
  _directionsKey = _pendingKey;
  _directionsReady = piecesRan;

  if (piecesRan)
    _viewField->EndFieldOfView(_totalTriangles, _trianglesHeld);
  else
    _viewField->EndFieldOfView(_totalTriangles);
  _trianglesHeld = false;
  // A batch that failed half-way leaves a mesh that must not be kept as if it were drawn.
  _drawnDrawing = piecesRan ? _queuedDrawing : kNoDrawing;
  _lastStaticStamp = _pendingStaticStamp;
  _lastMeshVersion = _viewField->GetMesh()->Version();
}

void ViewFieldDrawer::Unqueue() {
  _queued = false;
  _vertices = {};
  _normals = {};
  _triangles = {};
  _world = nullptr;
}

}  // namespace ViewFields
