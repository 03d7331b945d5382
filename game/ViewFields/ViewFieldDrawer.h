#pragma once
// Rebuilds a monster's cone after every frame (LateUpdate): the fan's rays are laid out, cast as
// batched raycasts against the physics world and turned into mesh data, then the fan's normals
// are worked out; the step waits for all of it before it hands the mesh to the cone, so no job
// outlives the step and the main thread touches no buffer while a job can run. Different
// monsters' drawers run one after another, each completing its own work inside its own step.
//
// How the work is cut: rays are independent of each other, so the layout, the raycasts, the
// mesh data and the normals of a piece of the fan run as one job invocation, one piece per
// worker. The normals a piece cannot work out alone (those at its two ends, which need the
// neighbouring piece's vertices) are added by the main thread once every piece is done, and
// vertex 0's, which sums every face, from block sums (Mesh::FanBlockSums) that each piece
// makes of the faces it holds whole, the main thread adding the few that straddle a cut.
// Pieces write disjoint slots, and the result is bit for bit that of the single prepare job,
// one batched raycast, the single calculation job and the whole fan's normals one after
// another, but for vertex 0's normal, summed in another order and so equal to rounding (always
// the same bits for the same vertices with more than one worker). The cuts between pieces start
// from an estimate of the rays' cost (long rays weigh more) and move after every frame towards
// equal finishing times, a few dozen rays at most per frame, so the pieces stay even as the cone
// turns among the walls. With one worker the whole fan runs inline, without a job. With more,
// the pieces are handed over only while that pays: timed both ways, a drawer whose hand-overs
// take longer than running its pieces itself (a busy machine, workers that start late) runs
// them itself, one after another, with the same results.
//
// A cone whose pose and settings are bit for bit those of its last drawing, against a world
// whose colliders without a body have not changed since (PhysicsWorld::StaticStamp) and with no
// collider with a body on its obstacle layers, would cast the same rays to the same ends: its
// mesh is left as it is, and not touched at all (its version stays, so it is not uploaded
// again). A change of a wall's layer counts from the world's next sync on, as a move does.
//
// Frame buffers come from the scene's FrameArena and are given back at the end of the step, so
// the next cone's step reuses the same memory; the ray commands and hits are not zero-filled
// first, as every slot is written before it is read. The jobs write the vertices and normals
// straight into the mesh's own storage (ViewFieldRenderer::BeginFieldOfView), so the main
// thread copies nothing; the triangle array is sized on the first frame and reused, and the
// mesh takes it only when its own differs. The table of the rays' directions relative to the
// heading is kept while the settings stay the same. A running cone allocates nothing per frame.
//
// Settings that give no fan (fewer than one forward or around ray, see ViewFieldSettings) are
// reported once to the log and nothing is drawn; the mesh keeps its last shape. The monster
// disables the drawer when its maze is finished, which also keeps the last shape.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Jobs/JobHandle.h"
#include "engine/Math/Vec.h"
#include "engine/Physics/RaycastCommand.h"
#include "engine/Physics/RaycastHit.h"
#include "game/ViewFields/ViewFieldCalculationsJob.h"
#include "game/ViewFields/ViewFieldRaycastsPrepareJob.h"
#include "game/ViewFields/ViewFieldRenderer.h"

namespace Engine {
class PhysicsWorld;
}

namespace ViewFields {

class ViewFieldDrawer final : public Engine::Component {
 public:
  // Authored: the cone to draw. Without one the drawer does nothing.
  void SetViewField(ViewFieldRenderer* viewField) { _viewField = viewField; }
  ViewFieldRenderer* ViewField() const { return _viewField; }

  void Start() override;
  void LateUpdate() override;

 private:
  bool CanDraw(const ViewFieldRenderer::Data& data);
  bool LastDrawStillHolds(const ViewFieldRenderer::Data& data,
                          const Engine::PhysicsWorld& world) const;
  // Where each of the fan's pieces begins (pieces + 1 entries, the last is R): last frame's
  // cuts, or cuts by estimated cost when the piece or ray count has changed.
  std::span<int32_t> PieceBounds(const ViewFieldRenderer::Data& data, size_t pieces);
  // Moves the cuts towards equal finishing times (nanoseconds after the hand-over, per piece).
  void Rebalance(std::span<const int64_t> finished);

  // Whether a fan cut into pieces is handed to the workers or run here piece after piece: the
  // way that took less time lately (a running average of each, both tried now and then).
  class HandOverChoice {
   public:
    bool Choose();
    void Record(bool handedOver, int64_t nanos);

   private:
    static constexpr uint64_t kProbeFrames = 32;
    static constexpr double kWeight = 0.25;
    double _handedNanos = -1.0;  // below 0: not measured yet
    double _inlineNanos = -1.0;
    uint64_t _frames = 0;
  };

  // What the rays' directions relative to the heading depend on, bit for bit.
  struct DirectionsKey {
    uint32_t angle = 0, leftover = 0;
    int32_t forward = 0, around = 0;
    friend bool operator==(const DirectionsKey&, const DirectionsKey&) = default;
  };

  ViewFieldRenderer* _viewField = nullptr;
  std::vector<int32_t> _totalTriangles;
  std::span<ViewFieldRenderer::Data> _dataArray;
  std::span<Engine::RaycastCommand> _raycastCommands;
  ViewFieldRaycastsPrepareJob _prepareRaycastsJob;
  Engine::JobHandle _prepareJobHandle;
  std::span<Engine::RaycastHit> _raycastResults;
  Engine::JobHandle _raycastsJobHandle;
  std::span<Engine::Vec3> _vertices;
  std::span<int32_t> _triangles;
  ViewFieldCalculationsJob _calculationsJob;
  Engine::JobHandle _calculationsJobHandle;
  bool _problemReported = false;
  // The rays' directions relative to the heading, worked out once for the settings.
  std::vector<Engine::Vec3> _directions;
  DirectionsKey _directionsKey;
  bool _directionsReady = false;
  // What the mesh was last drawn from.
  ViewFieldRenderer::Data _lastData{};
  uint64_t _lastStaticStamp = 0;
  uint64_t _lastMeshVersion = 0;
  bool _lastDrawValid = false;
  HandOverChoice _handOver;
  std::vector<int32_t> _pieceBounds;
  int32_t _pieceBoundsRays = 0;
};

}  // namespace ViewFields
