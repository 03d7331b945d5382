#pragma once
// Rebuilds a monster's cone after every frame (LateUpdate): a prepare job lays out the fan, the
// physics world casts it as one batched raycast, a calculation job turns the ray ends into mesh
// data and a last job works out the fan's normals; the step waits for that chain before it hands
// the mesh to the cone. Each job is cut into pieces of the fan, at most one per worker, so a
// cone's frame uses every worker; the pieces write disjoint parts and the result is bit for bit
// that of single jobs. No job outlives the step, and the main thread touches no buffer while a
// job can run.
//
// Frame buffers come from the scene's FrameArena and are given back at the end of the step, so
// the next cone's step reuses the same memory. The vertex and triangle arrays handed to the mesh
// are sized on the first frame and reused, as is the table of ray directions, which is kept
// while the heading stays the same; a running cone allocates nothing per frame.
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

  // What the rays' directions depend on, bit for bit.
  struct DirectionsKey {
    uint32_t heading = 0, angle = 0, leftover = 0;
    int32_t forward = 0, around = 0;
    friend bool operator==(const DirectionsKey&, const DirectionsKey&) = default;
  };

  ViewFieldRenderer* _viewField = nullptr;
  std::vector<int32_t> _totalTriangles;
  std::vector<Engine::Vec3> _totalVertices;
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
  // The last frame's ray directions, reused while the heading stays the same: a monster that
  // walks straight or stands does not need its 1,080 sines and cosines again.
  std::vector<Engine::Vec3> _directions;
  DirectionsKey _directionsKey;
  bool _directionsReady = false;
};

}  // namespace ViewFields
