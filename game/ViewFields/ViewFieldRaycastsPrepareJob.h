#pragma once
// First job of a cone's frame: lays out the fan of rays. Slots 0 .. F - 2 hold the long forward
// rays from h - angle/2 upwards; the around pass starts at slot F - 1 and overwrites the last two
// forward rays, so slots F - 1 .. F + A - 1 hold the short rays from h + angle/2 around the back
// to h + 360 - angle/2. R = F + A rays per cone, in fan order.
//
// Threads: Execute runs on a worker thread; it reads DataArray and writes only its own cone's
// slots of Commands. A record whose counts give no fan, or buffers too short for one, write
// nothing.
#include <cstdint>
#include <span>

#include "engine/Math/Vec.h"
#include "engine/Physics/RaycastCommand.h"
#include "game/ViewFields/ViewFieldRenderer.h"

namespace ViewFields {

class ViewFieldRaycastsPrepareJob {
 public:
  std::span<const ViewFieldRenderer::Data> DataArray;
  std::span<Engine::RaycastCommand> Commands;
  int32_t RaycastsPerEntity = 0;  // R

  ViewFieldRaycastsPrepareJob() = default;
  ViewFieldRaycastsPrepareJob(std::span<const ViewFieldRenderer::Data> dataArray,
                              std::span<Engine::RaycastCommand> commands, int32_t raycastsPerEntity)
      : DataArray(dataArray), Commands(commands), RaycastsPerEntity(raycastsPerEntity) {}

  // One cone: element `index` of DataArray into slots index * R onwards.
  void Execute(int index);
  // Horizontal unit vector for a heading in degrees: 0 along +z, 90 along +x. A local angle is
  // taken relative to the heading of the record last executed.
  Engine::Vec3 GetDirFromAngle(float angle, bool angleIsGlobal) const;

 private:
  void PrepareRaycasts(int index);

  ViewFieldRenderer::Data _data{};
};

}  // namespace ViewFields
