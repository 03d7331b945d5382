#pragma once
// Rebuilds a monster's cone after every frame: the fan's rays are laid out, cast as batched
// raycasts against the physics world and turned into mesh data, then the fan's normals are
// worked out. LateUpdate takes the cone's pose and settings, readies its buffers and queues the
// cone on the scene's ViewFieldBatch, which draws every queued cone after the LateUpdate pass
// in one hand-over (see ViewFieldBatch.h); the mesh must not be read in between. No job outlives
// the batch's run, and the main thread touches no buffer while a job can run.
//
// How the work is cut: rays are independent of each other, so the layout, the raycasts, the
// mesh data and the normals of a piece of the fan run as one piece of the batch's job. The
// normals a piece cannot work out alone (those at its two ends, which need the neighbouring
// piece's vertices, and vertex 0's, which sums every face) are added by whichever thread ends
// the fan's last piece. Pieces write disjoint slots, and the result is bit for bit that of the
// single prepare job, one batched raycast, the single calculation job and the whole fan's
// normals one after another, however the fan is cut and on any number of workers. Cuts start
// from an estimate of the rays' cost (long rays weigh more); a piece holds at least
// kMinRaysPerPiece rays.
//
// A cone whose pose and settings are bit for bit those of its last drawing, against a world
// whose colliders without a body have not changed since (PhysicsWorld::StaticStamp) and with no
// collider with a body on its obstacle layers, would cast the same rays to the same ends: its
// mesh is left as it is, and not touched at all (its version stays, so it is not uploaded
// again). A change of a wall's layer counts from the world's next sync on, as a move does.
//
// A piece's ray commands and hits go into buffers of the thread that runs it, reused
// from piece to piece while they are still in its cache, and are not zero-filled first, as
// every slot is written before it is read. The jobs write the vertices and normals straight
// into the mesh's own storage (ViewFieldRenderer::BeginFieldOfView), so the main thread copies
// nothing; the triangle array is sized on the first frame and reused, and the mesh takes it
// only when its own differs. The table of the rays' directions relative to the heading is kept
// while the settings stay the same. A running cone allocates nothing per frame.
//
// Settings that give no fan (fewer than one forward or around ray, see ViewFieldSettings) are
// reported once to the log and nothing is drawn; the mesh keeps its last shape. The monster
// disables the drawer when its maze is finished, which also keeps the last shape.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Math/Vec.h"
#include "engine/Physics/RaycastCommand.h"
#include "engine/Physics/RaycastHit.h"
#include "game/ViewFields/ViewFieldCalculationsJob.h"
#include "game/ViewFields/ViewFieldRaycastsPrepareJob.h"
#include "game/ViewFields/ViewFieldRenderer.h"

namespace Engine {
class PhysicsWorld;
}  // namespace Engine

namespace ViewFields {

class ViewFieldDrawer final : public Engine::Component {
 public:
  // Authored: the cone to draw. Without one the drawer does nothing.
  void SetViewField(ViewFieldRenderer* viewField) { _viewField = viewField; }
  ViewFieldRenderer* ViewField() const { return _viewField; }

  // Rays per piece, at least: below this a second thread's hand-over costs more than it saves,
  // and each piece gathers the fan's shapes for itself.
  static constexpr size_t kMinRaysPerPiece = 256;

  void Start() override;
  // Queues the cone on the batch unless its last drawing still holds.
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  friend class ViewFieldBatch;

  bool CanDraw(const ViewFieldRenderer::Data& data);
  bool LastDrawStillHolds(const ViewFieldRenderer::Data& data,
                          const Engine::PhysicsWorld& world) const;

  // For the batch, between this drawer's LateUpdate and the batch's run. The most pieces the
  // queued fan may be cut into.
  size_t PieceLimit() const;
  // Takes the mesh's storage for the queued fan; false (and the cone is no longer queued) when
  // the cone cannot be seen or the mesh has none, and nothing is to be drawn.
  bool Ready();
  // Cuts the readied fan into `pieces` (clamped to 1 .. PieceLimit()) by estimated cost.
  void CutInto(size_t pieces);
  size_t Pieces() const { return _pieceBounds.size() - 1; }
  // One piece of the fan; different pieces may run on different threads at once.
  void DrawPiece(size_t piece);
  // After every piece ran (or, with piecesRan false, after a failed run): the mesh handed to
  // the cone. On the main thread, or on the thread that drew the fan's last piece while the
  // batch's job runs; touches only this drawer and its cone's mesh.
  void FinishDraw(bool piecesRan);
  // Whether the cone's mesh already has _totalTriangles; read while no one writes the mesh.
  bool TrianglesHeld() const;

  // What the rays' directions relative to the heading depend on, bit for bit.
  struct DirectionsKey {
    uint32_t Angle = 0, Leftover = 0;
    int32_t Forward = 0, Around = 0;
    friend bool operator==(const DirectionsKey&, const DirectionsKey&) = default;
  };

  ViewFieldRenderer* _viewField = nullptr;
  void ReservePieces(size_t rays);
  // Frees the queued drawing's spans once the batch is done with it (main thread).
  void Unqueue();
  // Whether the queued drawing was finished with its pieces all run.
  bool DrawingFinished() const { return _drawnDrawing == _queuedDrawing; }

  std::vector<int32_t> _totalTriangles;
  bool _problemReported = false;
  // The rays' directions relative to the heading, worked out once for the settings.
  std::vector<Engine::Vec3> _directions;
  // Where each piece begins (pieces + 1 entries, the last is R).
  std::vector<int32_t> _pieceBounds{0, 0};
  int32_t _pieceBoundsRays = 0;
  // What drawing this cone took (ns, a running average; 0 until it has been drawn) and the side
  // of the batch it is drawn from (ViewFieldBatch, main thread only).
  double _costNanos = 0.0;
  uint8_t _fromBack = 0;

  // The fields below are in three groups of cache lines by who writes them, as the cone's
  // drawing goes from the main thread to a worker and back every frame: a line written on one
  // core and read on another must travel, and one written on both travels both ways. Across
  // two core complexes, every such line showed in the frame.

  // Written by the main thread as the cone is queued and readied; read by the pieces. What the
  // queued drawing is made from; once it is done, what the last drawing was made from.
  alignas(64) ViewFieldRenderer::Data _pendingData{};
  const Engine::PhysicsWorld* _world = nullptr;
  std::span<Engine::Vec3> _vertices;
  std::span<Engine::Vec3> _normals;
  std::span<int32_t> _triangles;
  uint64_t _pendingStaticStamp = 0;
  // Counts the drawings queued; the last finished is _drawnDrawing.
  uint64_t _queuedDrawing = 0;
  DirectionsKey _pendingKey;
  // Whether the queued drawing may take the directions as they are (set by Ready).
  bool _directionsUsable = false;
  bool _queued = false;

  // Written by the thread that finishes the drawing (FinishDraw, and the last piece); read by
  // the main thread as the next frame queues the cone.
  static constexpr uint64_t kNoDrawing = ~uint64_t{0};
  alignas(64) uint64_t _drawnDrawing = kNoDrawing;
  uint64_t _lastStaticStamp = 0;
  uint64_t _lastMeshVersion = 0;
  DirectionsKey _directionsKey;
  bool _directionsReady = false;
  // Whether the mesh already holds the fan's triangles, found by whoever ends the last piece.
  bool _trianglesHeld = false;

  // Set by the main thread and counted down or added to by the pieces as they run.
  // Pieces of the fan still running.
  alignas(64) std::atomic<uint32_t> _piecesLeft{0};
  // Pieces handed over not yet drawn: whoever draws the last calls FinishDraw (ViewFieldBatch).
  std::atomic<uint32_t> _piecesUndrawn{0};
  // The times of this run's pieces (ns), summed by whichever threads draw them; zeroed by Ready.
  std::atomic<int64_t> _drawNanos{0};
};

}  // namespace ViewFields
