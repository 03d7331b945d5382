#pragma once
// Rebuilds a monster's cone after every frame (LateUpdate): a prepare job lays out the fan, the
// physics world casts it as one batched raycast, a calculation job turns the ray ends into mesh
// data, and the step waits for that chain before it hands the mesh to the cone. No job outlives
// the step, and the main thread touches no buffer while a job can run.
//
// Frame buffers come from the scene's FrameArena and are given up at the end of the step (the
// arena reclaims them at the frame's end). The vertex and triangle arrays handed to the mesh are
// sized on the first frame and reused, so a running cone allocates nothing per frame.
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
};

}  // namespace ViewFields
