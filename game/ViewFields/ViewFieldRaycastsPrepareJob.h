#pragma once
// First job of a cone's frame: lays out the fan of rays. Slots 0 .. F - 2 hold the long forward
// rays from h - angle/2 upwards; the around pass starts at slot F - 1 and overwrites the last two
// forward rays, so slots F - 1 .. F + A - 1 hold the short rays from h + angle/2 around the back
// to h + 360 - angle/2. R = F + A rays per cone, in fan order.
//
// A ray's direction is its angle from the heading as a unit vector, turned by the heading: one
// sine and cosine per cone and frame instead of one per ray. It agrees with the sine and cosine
// of the ray's absolute angle to about 1e-6 (the last bits differ).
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
  // Optional, kept by the caller from frame to frame: the rays' directions per slot in the
  // cone's own frame (heading 0), which depend on the angle and the step counts only. With
  // DirectionsReady they are read instead of worked out again (their sines and cosines are most
  // of this job); without, they are written for the next frame. Ignored when shorter than the
  // cone's slots. Either way each ray is its local direction turned by the heading, so the
  // commands come out the same bit for bit.
  std::span<Engine::Vec3> Directions;
  bool DirectionsReady = false;

  ViewFieldRaycastsPrepareJob() = default;
  ViewFieldRaycastsPrepareJob(std::span<const ViewFieldRenderer::Data> dataArray,
                              std::span<Engine::RaycastCommand> commands, int32_t raycastsPerEntity)
      : DataArray(dataArray), Commands(commands), RaycastsPerEntity(raycastsPerEntity) {}

  // One cone: element `index` of DataArray into slots index * R onwards.
  void Execute(int index);
  // Slots [firstSlot, endSlot) of cone `index` (0 .. R), exactly as Execute writes them. Reads
  // and writes no member, and no command or direction outside the range, so ranges of one cone
  // can run on several threads at once.
  void ExecuteSlots(int index, int32_t firstSlot, int32_t endSlot) const;
  // The same slots' directions as ExecuteSlots gives the commands, as their x and z alone into
  // dirX and dirZ (their y is +0 and their origin, length and layers those of the record):
  // what PhysicsWorld::RaycastFlatFanEnds takes. Slot k of cone `index` goes to index * R + k;
  // arrays shorter than that write nothing. Directions is used as ExecuteSlots uses it.
  void ExecuteFlatSlots(int index, int32_t firstSlot, int32_t endSlot, std::span<float> dirX,
                        std::span<float> dirZ) const;
  // Horizontal unit vector for a heading in degrees: 0 along +z, 90 along +x. A local angle is
  // taken relative to the heading of the record last executed.
  Engine::Vec3 GetDirFromAngle(float angle, bool angleIsGlobal) const;

 private:
  void PrepareRaycasts(int index);
  void PrepareSlots(const ViewFieldRenderer::Data& data, int index, int32_t firstSlot,
                    int32_t endSlot) const;

  ViewFieldRenderer::Data _data{};
};

}  // namespace ViewFields
