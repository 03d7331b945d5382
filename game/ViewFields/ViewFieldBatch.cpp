#include "game/ViewFields/ViewFieldBatch.h"

#include <algorithm>
#include <chrono>
#include <span>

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
  _pieces.reserve(64);
}

void ViewFieldBatch::Add(ViewFieldDrawer& drawer) {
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

void ViewFieldBatch::RunPieces(bool handOver) {
  if (!handOver) {
    for (const Piece& piece : _pieces) piece.drawer->DrawPiece(piece.index);
    return;
  }
  const std::span<const Piece> pieces = _pieces;
  Engine::Jobs::ScheduleParallelFor(pieces.size(), 1, [pieces](size_t i) {
    pieces[i].drawer->DrawPiece(pieces[i].index);
  }).Complete();
}

void ViewFieldBatch::Run() {
  if (_queue.empty()) return;
  const auto workers = static_cast<size_t>(std::max(Engine::Jobs::WorkerCount(), 1));
  // With one worker nothing is cut: the whole fan's work in one go costs least.
  const size_t wanted = workers == 1 ? 1 : kPiecesPerWorker * workers;
  const size_t perCone = (wanted + _queue.size() - 1) / _queue.size();
  _pieces.clear();
  for (ViewFieldDrawer* drawer : _queue) {
    drawer->CutInto(perCone);
    for (size_t p = 0; p < drawer->Pieces(); ++p)
      _pieces.push_back({drawer, static_cast<uint32_t>(p)});
  }

  const bool timed = workers > 1 && _pieces.size() > 1;
  const bool handOver = timed && _handOver.Choose();
  const auto start = std::chrono::steady_clock::now();
  try {
    RunPieces(handOver);
  } catch (...) {
    for (ViewFieldDrawer* drawer : _queue) drawer->FinishDraw(false);
    _queue.clear();
    throw;
  }
  if (timed)
    _handOver.Record(handOver, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count());
  for (ViewFieldDrawer* drawer : _queue) drawer->FinishDraw(true);
  _queue.clear();
}

}  // namespace ViewFields
