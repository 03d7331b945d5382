#include "game/ViewFields/ViewFieldBatch.h"

#include <algorithm>
#include <chrono>
#include <span>

#include "engine/Core/Scene.h"
#include "engine/Jobs/JobHandle.h"
#include "engine/Jobs/Jobs.h"
#include "game/ViewFields/ViewFieldDrawer.h"

namespace ViewFields {

namespace {

// How long before the hand-over a worker should be told to get up: about what a sleeping thread
// takes to run again on this kind of machine.
constexpr std::chrono::microseconds kHeraldLead{12};

int64_t NowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Pieces per worker the batch aims at: enough that the last claimed pieces are short, few
// enough that each still pays for gathering its fan's shapes.
constexpr size_t kPiecesPerWorker = 2;

// Cones a thread should have before another is woken for the batch. Waking a sleeping worker
// costs the process some microseconds of CPU time on both sides, and its first pieces run on a
// core whose cache has none of the cones: seven cones of a level took 42 us on two threads and
// 45 us on three. Below about four whole cones a thread, the frame gets no sooner for more CPU.
constexpr size_t kConesPerThread = 4;

// How much of a cone's newest drawing time goes into its running average.
constexpr double kCostWeight = 0.25;

void NoteCost(double& average, int64_t nanos) {
  const auto sample = static_cast<double>(std::max<int64_t>(nanos, 1));
  average = average > 0.0 ? average + (sample - average) * kCostWeight : sample;
}

}  // namespace

ViewFieldBatch::ViewFieldBatch(Engine::Scene& scene) : SceneSystem(scene) {
  _queue.reserve(16);
  _addedAt.reserve(16);
  _ready.reserve(16);
  _pieces.reserve(64);
  _costs.reserve(16);
  _sides.reserve(16);
  _order.reserve(16);
}

void ViewFieldBatch::Add(ViewFieldDrawer& drawer) {
  if (std::find(_queue.begin(), _queue.end(), &drawer) != _queue.end()) return;
  // A worker is told to get up as a wake-up's time before the pieces are handed over, judged by
  // when the cones came last frame, so it is running by then instead of waking only then, and
  // does not spin through the rest of the LateUpdate pass waiting.
  if (_queue.size() == _heraldAt && _handOver.Favoured() && Engine::Jobs::WorkerCount() > 1)
    Engine::Jobs::Herald();
  _queue.push_back(&drawer);
  _addedAt.push_back(NowNanos());
}

void ViewFieldBatch::PlanHerald() {
  const int64_t now = NowNanos();
  const int64_t lead = std::chrono::nanoseconds(kHeraldLead).count();
  _heraldAt = kNoHerald;
  // Only if the last cone came soon enough before the run that a worker heralded then would
  // still be watching.
  if (_addedAt.empty() || now - _addedAt.back() > lead * 4) return;
  _heraldAt = _addedAt.size() - 1;
  for (size_t k = 0; k < _addedAt.size(); ++k)
    if (now - _addedAt[k] <= lead) {
      _heraldAt = k;
      break;
    }
}

void ViewFieldBatch::Forget(const ViewFieldDrawer& drawer) {
  const auto at = std::find(_queue.begin(), _queue.end(), &drawer);
  if (at == _queue.end()) return;
  _addedAt.erase(_addedAt.begin() + (at - _queue.begin()));
  _queue.erase(at);
}

void ViewFieldBatch::OnFramePhase(Engine::FramePhase phase) {
  if (phase == Engine::FramePhase::Effects) Run();
}

void ViewFieldBatch::OnUnload() {
  // The drawers are going; their buffers go with the frame.
  for (ViewFieldDrawer* drawer : _queue) drawer->Unqueue();
  _queue.clear();
  _addedAt.clear();
}

void ViewFieldBatch::RunInline(bool weigh) {
  for (ViewFieldDrawer* drawer : _queue) {
    if (drawer->Ready()) {
      drawer->CutInto(1);
      const int64_t began = weigh ? NowNanos() : 0;
      drawer->DrawPiece(0);
      if (weigh) NoteCost(drawer->_costNanos, NowNanos() - began);
      drawer->FinishDraw(true);
    }
  }
}

void ViewFieldBatch::RunHandedOver(size_t workers) {
  // The threads to draw on, the main thread included: two at least, as the hand-over was
  // chosen, more as the cones call for them. Each cone's share of the pieces they should have.
  const size_t threads = std::min(
      workers, std::max<size_t>(2, (_queue.size() + kConesPerThread - 1) / kConesPerThread));
  const size_t wanted = kPiecesPerWorker * threads;
  const size_t perCone = (wanted + _queue.size() - 1) / _queue.size();
  _ready.clear();
  _pieces.clear();
  for (ViewFieldDrawer* drawer : _queue) {
    if (!drawer->Ready()) continue;
    _ready.push_back(drawer);
    drawer->CutInto(perCone);
  }
  if (_ready.empty()) return;
  OrderPieces(threads);
  const std::span<const Piece> pieces = _pieces;
  // The main thread draws pieces from the front of the list and each helping worker from the
  // back, until none is left; so a cone is mostly drawn by the same thread from frame to frame,
  // and its mesh, directions and triangles are still in that core's cache (pieces took 3-5 %
  // longer when any thread took the next), while pieces are still claimed one at a time. One
  // job item per helper, so no more threads join than were meant to, and the main thread
  // draws whether or not they have started.
  _ends.store(uint64_t{pieces.size()} << 32, std::memory_order_relaxed);
  std::atomic<uint64_t>* ends = &_ends;
  Engine::JobHandle helpers;
  try {
    helpers = Engine::Jobs::ScheduleParallelFor(
        threads - 1, 1, [pieces, ends](size_t) { DrawPieces(pieces, *ends, false); });
    DrawPieces(pieces, *ends, true);
    helpers.Complete();
    for (ViewFieldDrawer* drawer : _ready)
      NoteCost(drawer->_costNanos, drawer->_drawNanos.load(std::memory_order_relaxed));
  } catch (...) {
    // The helpers must be done with the drawers before they are finished here.
    try {
      helpers.Complete();
    } catch (...) {
    }
    // Cones whose every piece ran were finished; the others' meshes are not to be kept.
    for (ViewFieldDrawer* drawer : _ready)
      if (!drawer->DrawingFinished()) drawer->FinishDraw(false);
    throw;
  }
}

void ViewFieldBatch::OrderPieces(size_t threads) {
  const size_t n = _ready.size();
  _costs.resize(n);
  _sides.resize(n);
  for (size_t i = 0; i < n; ++i) {
    _costs[i] = _ready[i]->_costNanos;
    _sides[i] = _ready[i]->_fromBack;
  }
  if (++_handedRuns % kSplitEvery == 0)
    SplitBySide(_costs, _sides, 1.0 / static_cast<double>(threads));
  // Front side dearest first, then the back side cheapest first; a handful of cones.
  auto before = [&](uint32_t a, uint32_t b) {
    if (_sides[a] != _sides[b]) return _sides[a] < _sides[b];
    if (_costs[a] != _costs[b]) return _sides[a] ? _costs[a] < _costs[b] : _costs[a] > _costs[b];
    return a < b;
  };
  _order.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    size_t k = i;
    for (; k > 0 && before(i, _order[k - 1]); --k) _order[k] = _order[k - 1];
    _order[k] = i;
  }
  for (uint32_t i : _order) {
    ViewFieldDrawer* drawer = _ready[i];
    drawer->_fromBack = _sides[i];
    for (size_t p = 0; p < drawer->Pieces(); ++p)
      _pieces.push_back({drawer, static_cast<uint32_t>(p)});
  }
}

void ViewFieldBatch::DrawPieces(std::span<const Piece> pieces, std::atomic<uint64_t>& ends,
                                bool front) {
  for (;;) {
    uint64_t seen = ends.load(std::memory_order_relaxed);
    uint64_t next;
    do {
      if ((seen & 0xFFFFFFFFu) >= (seen >> 32)) return;  // every piece taken
      next = front ? seen + 1 : seen - (uint64_t{1} << 32);
    } while (!ends.compare_exchange_weak(seen, next, std::memory_order_relaxed));
    const size_t i = front ? size_t(seen & 0xFFFFFFFFu) : size_t((seen >> 32) - 1);
    ViewFieldDrawer& drawer = *pieces[i].Drawer;
    const int64_t began = NowNanos();
    drawer.DrawPiece(pieces[i].Index);
    drawer._drawNanos.fetch_add(NowNanos() - began, std::memory_order_relaxed);
    // The cone's last piece hands the mesh over here, beside the other cones' pieces, instead
    // of on the main thread once they are all done.
    if (drawer._piecesUndrawn.fetch_sub(1, std::memory_order_acq_rel) == 1) drawer.FinishDraw(true);
  }
}

void ViewFieldBatch::Run() {
  if (_queue.empty()) return;
  PlanHerald();
  const auto workers = static_cast<size_t>(std::max(Engine::Jobs::WorkerCount(), 1));
  size_t mostPieces = 0;
  for (const ViewFieldDrawer* drawer : _queue) mostPieces += drawer->PieceLimit();
  // Nothing to share out: one worker, or a single piece.
  const bool timed = workers > 1 && mostPieces > 1;
  const bool handOver = timed && _handOver.Choose();
  const auto began = std::chrono::steady_clock::now();
  struct Done {
    ViewFieldBatch& Batch;
    ~Done() {
      for (ViewFieldDrawer* drawer : Batch._queue) drawer->Unqueue();
      Batch._queue.clear();
      Batch._addedAt.clear();
    }
  } done{*this};
  if (handOver)
    RunHandedOver(workers);
  else
    RunInline(timed);
  if (timed)
    _handOver.Record(handOver, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - began)
                                   .count());
}

}  // namespace ViewFields
