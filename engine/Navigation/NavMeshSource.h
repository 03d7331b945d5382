#pragma once
// Geometry that the navigation mesh is built from. Content puts one next to each floor and wall
// collider; the navigation module reads these instead of the physics colliders so that it does
// not depend on the physics module.
//
// Only active, enabled sources are collected, and only when a build runs: moving or changing a
// source afterwards does nothing until the next NavigationSystem::Build.
#include <span>
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Math/Vec.h"

namespace Engine {

enum class NavMeshSourceShape {
  Box,   // Center and Size in the object's local space; rotation and scale of the object apply
  Mesh,  // triangles in the object's local space
};

enum class NavMeshSourceRole {
  Walkable,  // upward faces within the slope limit become floor of Area
  Obstacle,  // solid: blocks and never becomes floor, not even on its top
};

class NavMeshSource : public Component {
 public:
  // Number of distinct areas; an agent's or a query's area mask selects among them by bit.
  static constexpr int kAreaCount = 16;

  NavMeshSourceShape Shape() const { return _shape; }
  NavMeshSourceRole Role() const { return _role; }
  void SetRole(NavMeshSourceRole role) { _role = role; }

  // Box in local space. Size is full extents. [Limits: each component >= 0]
  void SetBox(Vec3 center, Vec3 size, NavMeshSourceRole role);
  Vec3 Center() const { return _center; }
  Vec3 Size() const { return _size; }

  // Triangle list in local space: three indices per triangle, the face normal is
  // cross(b - a, c - a). Triangles with an index out of range are skipped at build time.
  void SetMesh(std::span<const Vec3> vertices, std::span<const int> indices,
               NavMeshSourceRole role);
  const std::vector<Vec3>& MeshVertices() const { return _vertices; }
  const std::vector<int>& MeshIndices() const { return _indices; }

  // Area of the floor this source makes. [Limits: 0..AreaCount-1; others are clamped]
  int Area() const { return _area; }
  void SetArea(int area);

  // World-space triangles of this source, appended: three vertices per triangle, faces of a box
  // pointing outwards. Used by the build; cheap enough to call for inspection.
  void AppendWorldTriangles(std::vector<Vec3>& out) const;

 private:
  NavMeshSourceShape _shape = NavMeshSourceShape::Box;
  NavMeshSourceRole _role = NavMeshSourceRole::Walkable;
  Vec3 _center{0.0f};
  Vec3 _size{1.0f};
  int _area = 0;
  std::vector<Vec3> _vertices;
  std::vector<int> _indices;
};

}  // namespace Engine
