#pragma once
// Every cone of a scene drawn in one go. Drawers queue their cones from LateUpdate; after the
// LateUpdate pass (the Effects phase) the batch cuts all queued fans into pieces and hands them
// out as one job, the main thread working through them too; whichever thread draws a cone's last
// piece hands its mesh over. One hand-over a frame however many monsters there are, and the
// workers are kept busy by pieces of every cone instead of waking for each cone's few.
//
// Handed over, the work is split by cone and piece over T threads, the main thread included:
// two, and one more for every four cones beyond eight, up to the worker count, as a thread woken
// for less costs more CPU time than the frame gains. The batch aims at about 2T pieces in all,
// each at least ViewFieldDrawer::kMinRaysPerPiece rays, so a worker that starts late or is held
// up leaves only short pieces for the others. Pieces are claimed one at a time, so a cone's
// pieces need not be even: the main thread takes them from the front of the queue, the workers
// from the back, so a cone tends to be drawn by the same core from frame to frame. Which cones
// are at the front is chosen by what each took to draw lately, so the two sides take about
// their share of the time and neither waits long for the other (SplitBySide). Run here, each
// cone is drawn whole, one after another. What a cone's mesh becomes does not depend on how it
// was cut, on who ran which piece or on which way the batch ran (see ViewFieldDrawer.h).
//
// The hand-over is used only while it pays: the whole batch is timed both ways (handed to the
// workers, or run here) and the faster is taken, the other tried now and then (HandOverChoice,
// ViewFieldBatchPlan.h). With one worker, or nothing to cut, it always runs here. When
// it is to be handed over, one worker is heralded (Jobs::Herald) as the cone comes that came
// about a wake-up's time before the hand-over last frame.
//
// Rays are cast against the world as it is when the batch runs. Colliders move only when the
// world syncs (before the fixed steps and after animation), so that is the world the drawers saw
// in LateUpdate, unless a later LateUpdate adds, removes or switches a collider; a cone whose
// world changed so is drawn again on the next frame (its stamp is the one it saw).
//
// Threads: main thread only. Allocates only while the number of cones or workers grows.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/Core/SceneSystem.h"
#include "game/ViewFields/ViewFieldBatchPlan.h"

namespace ViewFields {

class ViewFieldDrawer;

class ViewFieldBatch final : public Engine::SceneSystem {
 public:
  explicit ViewFieldBatch(Engine::Scene& scene);

  // Called by a drawer whose cone's buffers are ready; it is drawn when the batch runs. A drawer
  // added twice before a run is drawn once, with its last preparation.
  void Add(ViewFieldDrawer& drawer);
  // A drawer that is going away before the batch runs (its object destroyed now).
  void Forget(const ViewFieldDrawer& drawer);
  // Draws every queued cone and empties the queue; the Effects phase calls it, and so may code
  // that drives drawers by hand (benchmarks, tests). Nothing queued: returns at once.
  void Run();
  size_t Queued() const { return _queue.size(); }

  void OnFramePhase(Engine::FramePhase phase) override;
  void OnUnload() override;

 private:
  struct Piece {
    ViewFieldDrawer* Drawer;
    uint32_t Index;
  };

  // `weigh`: whether the cones' drawing times are kept, for a batch that may be handed over.
  void RunInline(bool weigh);
  // Orders the readied cones' pieces for the threads: the main thread's side first, dearest
  // cone first; then the helpers' side, so that from the back they too take the dearest first.
  void OrderPieces(size_t threads);
  void RunHandedOver(size_t workers);
  // Draws pieces taken from the front (or the back) of those left between `ends` until none is.
  static void DrawPieces(std::span<const Piece> pieces, std::atomic<uint64_t>& ends, bool front);

  // From the times the cones of this frame were queued, at which cone of the next frame a
  // worker is to be heralded (Jobs::Herald).
  void PlanHerald();
  static constexpr size_t kNoHerald = ~size_t{0};

  std::vector<ViewFieldDrawer*> _queue;
  std::vector<int64_t> _addedAt;         // when each queued cone came (steady clock, ns)
  size_t _heraldAt = 0;                  // the first cone of a frame, until timed
  std::vector<ViewFieldDrawer*> _ready;  // of the queue, those whose mesh takes a drawing
  std::vector<Piece> _pieces;
  // Of the readied cones: their costs, sides (see SplitBySide) and the order they go in.
  std::vector<double> _costs;
  std::vector<uint8_t> _sides;
  std::vector<uint32_t> _order;
  uint64_t _handedRuns = 0;
  // Of the pieces handed over, the first not yet taken (low half) and one past the last (high).
  std::atomic<uint64_t> _ends{0};
  HandOverChoice _handOver;
};

}  // namespace ViewFields
