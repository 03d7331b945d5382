#pragma once
// Last job of a cone's frame: turns the ray ends into a triangle fan around the cone's origin.
// Vertex 0 is the origin; vertex k + 1 is the end of ray k in the cone node's local space;
// triangle k is (0, k + 1, k + 2) for k = 0 .. R - 2. The fan is left open between the last and
// the first ray, which point the same way.
//
// Threads: Execute runs on a worker thread once the batched raycast has completed; it reads
// DataArray, RaycastResults and Commands and writes only its own cone's part of Vertices and
// Triangles. A record whose counts give no fan, or buffers too short for one, write nothing.
#include <cstdint>
#include <span>

#include "engine/Math/Vec.h"
#include "engine/Physics/RaycastCommand.h"
#include "engine/Physics/RaycastHit.h"
#include "game/ViewFields/ViewFieldRenderer.h"

namespace ViewFields {

class ViewFieldCalculationsJob {
 public:
  std::span<const ViewFieldRenderer::Data> DataArray;
  std::span<const Engine::RaycastHit> RaycastResults;
  std::span<const Engine::RaycastCommand> Commands;
  std::span<int32_t> Triangles;
  std::span<Engine::Vec3> Vertices;
  int32_t RaycastsPerEntity = 0;  // R
  int32_t VerticesCount = 0;      // V = R + 1
  int32_t TrianglesCount = 0;     // T = 3R - 3

  ViewFieldCalculationsJob() = default;
  ViewFieldCalculationsJob(std::span<const ViewFieldRenderer::Data> dataArray,
                           std::span<const Engine::RaycastHit> raycastResults,
                           std::span<const Engine::RaycastCommand> commands,
                           std::span<int32_t> triangles, std::span<Engine::Vec3> vertices,
                           int32_t raycastsPerEntity, int32_t verticesCount, int32_t trianglesCount)
      : DataArray(dataArray),
        RaycastResults(raycastResults),
        Commands(commands),
        Triangles(triangles),
        Vertices(vertices),
        RaycastsPerEntity(raycastsPerEntity),
        VerticesCount(verticesCount),
        TrianglesCount(trianglesCount) {}

  // One cone: element `index` of DataArray, rays from index * R, mesh data from index * V and
  // index * T.
  void Execute(int index);
  // Rays [firstRay, endRay) of cone `index` (0 .. R): their vertices and the triangles that
  // begin at them, plus vertex 0 with the range that starts at ray 0, exactly as Execute writes
  // them. Reads and writes no member, and no vertex or triangle outside the range, so ranges of
  // one cone can run on several threads at once. With writeOrigin false vertex 0 is left to
  // the caller, who puts the origin there before any range runs, so that other threads may read
  // it meanwhile (the fan's normals do).
  void ExecuteRays(int index, int32_t firstRay, int32_t endRay, bool writeOrigin = true) const;
  // Where the rays end in world space, one array per axis, ray i of cone `index` at
  // index * R + i: what PhysicsWorld::RaycastFlatFanEnds writes, and what GetHitPoint gives.
  struct RayEnds {
    std::span<const float> X, Y, Z;
  };
  // ExecuteRays with the rays' ends given instead of RaycastResults and Commands (which are not
  // read): the same vertices and triangles bit for bit, from one array read per axis instead of
  // a hit and a command per ray. Arrays shorter than the cone's rays write nothing.
  void ExecuteEnds(int index, int32_t firstRay, int32_t endRay, const RayEnds& ends,
                   bool writeOrigin = true) const;
  // World end of ray `index`: its hit point, or its full length when it hit nothing.
  Engine::Vec3 GetHitPoint(int index) const;

 private:
  void CalculateMeshData(int index);
  // From `ends` when given, else from the hits and commands.
  void CalculateRays(const ViewFieldRenderer::Data& data, int index, int32_t firstRay,
                     int32_t endRay, bool writeOrigin, const RayEnds* ends) const;

  ViewFieldRenderer::Data _data{};
};

}  // namespace ViewFields
