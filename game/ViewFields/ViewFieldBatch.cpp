#include "game/ViewFields/ViewFieldBatch.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <thread>

#include "engine/Core/Scene.h"
#include "engine/Jobs/FrameArena.h"
#include "engine/Jobs/JobHandle.h"
#include "engine/Jobs/Jobs.h"
#include "game/ViewFields/ViewFieldDrawer.h"

namespace ViewFields {

namespace {

// Pieces per worker the batch aims at: enough that the last claimed pieces are short, few
// enough that each still pays for gathering its fan's shapes.
constexpr size_t kPiecesPerWorker = 2;

}  // namespace

bool ViewFieldBatch::HandOverChoice::Choose() {
  ++_runs;
  // Each way is tried now and then, so a machine that gets busier or quieter is followed.
  if (_handedNanos < 0.0 || _runs % kProbeRuns == 0) return true;
  if (_inlineNanos < 0.0 || _runs % kProbeRuns == kProbeRuns / 2) return false;
  return _handedNanos < _inlineNanos;
}

void ViewFieldBatch::HandOverChoice::Record(bool handedOver, int64_t nanos) {
  double& average = handedOver ? _handedNanos : _inlineNanos;
  const auto sample = static_cast<double>(std::max<int64_t>(nanos, 0));
  average = average < 0.0 ? sample : average + (sample - average) * kWeight;
}

ViewFieldBatch::ViewFieldBatch(Engine::Scene& scene) : SceneSystem(scene) {
  _queue.reserve(16);
  _ready.reserve(16);
  _pieces.reserve(64);
}

bool ViewFieldBatch::HandOverChoice::Favoured() const {
  return _handedNanos < 0.0 || _inlineNanos < 0.0 || _handedNanos < _inlineNanos;
}

void ViewFieldBatch::Add(ViewFieldDrawer& drawer) {
  // The first cone of the frame: a worker gets up now, while the other drawers queue theirs,
  // and is running when the pieces are handed over instead of waking only then.
  if (_queue.empty() && _handOver.Favoured() && Engine::Jobs::WorkerCount() > 1)
    Engine::Jobs::Herald();
  if (std::find(_queue.begin(), _queue.end(), &drawer) == _queue.end()) _queue.push_back(&drawer);
}

void ViewFieldBatch::Forget(const ViewFieldDrawer& drawer) { std::erase(_queue, &drawer); }

void ViewFieldBatch::OnFramePhase(Engine::FramePhase phase) {
  if (phase == Engine::FramePhase::Effects) Run();
}

void ViewFieldBatch::OnUnload() {
  // The drawers are going; their buffers go with the frame.
  for (ViewFieldDrawer* drawer : _queue) drawer->_queued = false;
  _queue.clear();
}

void ViewFieldBatch::RunInline(Engine::FrameArena& arena) {
  for (ViewFieldDrawer* drawer : _queue) {
    // Cone by cone, each in the memory the last one gave back, still in cache.
    const Engine::FrameArena::Marker start = arena.Mark();
    if (drawer->Ready(arena)) {
      drawer->CutInto(1);
      drawer->DrawPiece(0);
      drawer->FinishDraw(true);
    }
    arena.Rewind(start);
  }
}

void ViewFieldBatch::RunHandedOver(Engine::FrameArena& arena, size_t workers) {
  // Each cone's share of the pieces the workers should have in all.
  const size_t wanted = kPiecesPerWorker * workers;
  const size_t perCone = (wanted + _queue.size() - 1) / _queue.size();
  _ready.clear();
  _pieces.clear();
  for (ViewFieldDrawer* drawer : _queue) {
    if (!drawer->Ready(arena)) continue;
    _ready.push_back(drawer);
    drawer->CutInto(perCone);
    for (size_t p = 0; p < drawer->Pieces(); ++p)
      _pieces.push_back({drawer, static_cast<uint32_t>(p)});
  }
  const std::span<const Piece> pieces = _pieces;
  // Each item of the job draws one piece, but which one depends on who runs it: the main thread
  // takes them from the front of the list, the workers from the back. So from frame to frame a
  // cone is mostly drawn by the same thread, and its mesh, directions and triangles are still in
  // that core's cache (pieces took 3-5 % longer when any thread took the next).
  _ends.store(uint64_t{pieces.size()} << 32, std::memory_order_relaxed);
  std::atomic<uint64_t>* ends = &_ends;
  const std::thread::id main = std::this_thread::get_id();
  try {
    Engine::Jobs::ScheduleParallelFor(pieces.size(), 1, [pieces, ends, main](size_t) {
      const bool front = std::this_thread::get_id() == main;
      uint64_t seen = ends->load(std::memory_order_relaxed);
      uint64_t next;
      do {
        const uint64_t first = seen & 0xFFFFFFFFu;
        const uint64_t last = seen >> 32;
        if (first >= last) return;  // cannot happen: one piece per item
        next = front ? seen + 1 : seen - (uint64_t{1} << 32);
      } while (!ends->compare_exchange_weak(seen, next, std::memory_order_relaxed));
      const size_t i = front ? size_t(seen & 0xFFFFFFFFu) : size_t((seen >> 32) - 1);
      ViewFieldDrawer& drawer = *pieces[i].drawer;
      drawer.DrawPiece(pieces[i].index);
      // The cone's last piece hands the mesh over here, beside the other cones' pieces, instead
      // of on the main thread once they are all done.
      if (drawer._piecesUndrawn.fetch_sub(1, std::memory_order_acq_rel) == 1) drawer.FinishDraw(true);
    }).Complete();
  } catch (...) {
    // Cones whose every piece ran were finished; the others' meshes are not to be kept.
    for (ViewFieldDrawer* drawer : _ready)
      if (drawer->_queued) drawer->FinishDraw(false);
    throw;
  }
}

void ViewFieldBatch::Run() {
  if (_queue.empty()) return;
  Engine::FrameArena& arena = GetScene().System<Engine::FrameArena>();
  const Engine::FrameArena::Marker start = arena.Mark();
  const auto workers = static_cast<size_t>(std::max(Engine::Jobs::WorkerCount(), 1));
  size_t mostPieces = 0;
  for (const ViewFieldDrawer* drawer : _queue) mostPieces += drawer->PieceLimit();
  // Nothing to share out: one worker, or a single piece.
  const bool timed = workers > 1 && mostPieces > 1;
  const bool handOver = timed && _handOver.Choose();
  const auto began = std::chrono::steady_clock::now();
  struct Done {
    ViewFieldBatch& batch;
    Engine::FrameArena& arena;
    Engine::FrameArena::Marker start;
    ~Done() {
      batch._queue.clear();
      arena.Rewind(start);
    }
  } done{*this, arena, start};
  if (handOver)
    RunHandedOver(arena, workers);
  else
    RunInline(arena);
  if (timed)
    _handOver.Record(handOver, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - began)
                                   .count());
}

}  // namespace ViewFields
