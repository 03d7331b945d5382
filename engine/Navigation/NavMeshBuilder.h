#pragma once
// Turns world-space triangles into a Detour navigation mesh with Recast (one tile). Used by
// NavigationSystem; kept apart so the voxel pipeline can be read and tuned on its own.
#include <span>
#include <vector>

#include "engine/Math/Vec.h"
#include "engine/Navigation/NavMeshBuildSettings.h"

class dtNavMesh;

namespace Engine {

struct NavMeshBuildReport;

class NavMeshBuilder {
 public:
  // Area a marks walkable triangles (0..15; faces steeper than the slope limit are not floor);
  // a negative area marks an obstacle. Triangles with non-finite vertices are skipped.
  void AddTriangles(std::span<const Vec3> triangleVertices, int area);
  void Clear();
  int TriangleCount() const { return static_cast<int>(_areas.size()); }

  // A mesh initialised from the triangles added so far, owned by the caller (dtFreeNavMesh),
  // or null with report.Message saying why. Fills the polygon and triangle counts.
  dtNavMesh* Build(const NavMeshBuildSettings& settings, NavMeshBuildReport& report) const;
  // Whether Build succeeds for these triangles, without keeping the mesh: content checks use
  // it to refuse a course that could not be walked. On false, report.Message says why.
  bool CanBuild(const NavMeshBuildSettings& settings, NavMeshBuildReport& report) const;

 private:
  std::vector<Vec3> _vertices;  // three per triangle
  std::vector<int> _areas;      // one per triangle, -1 for obstacles
};

}  // namespace Engine
