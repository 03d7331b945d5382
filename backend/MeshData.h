#pragma once
// A mesh as the renderer uploads it: positions, normals, texture coordinates and triangle
// indices. Also the shapes the renderer builds for itself (the posed stick figure, blob shadows,
// billboards), all centred on the origin so an instance matrix places them.
#include <cstdint>
#include <vector>

#include "engine/Math/Vec.h"

namespace Backend {

struct MeshData {
  std::vector<Engine::Vec3> Positions;
  std::vector<Engine::Vec3> Normals;  // one per position; empty means "compute flat per face"
  std::vector<Engine::Vec2> Uvs;      // one per position or empty
  std::vector<uint32_t> Indices;      // triangles, counter-clockwise seen from outside

  bool Empty() const { return Indices.empty() || Positions.empty(); }
  // Indices that point past the positions, and a trailing partial triangle, are dropped so a
  // malformed mesh from game code can never make the GPU read outside its buffer.
  void Sanitise();
  // Fills missing normals by averaging face normals.
  void ComputeNormals();

  // Unit cube, -0.5..0.5 on every axis.
  static MeshData Box();
  // Sphere of radius 0.5; `segments` around, `rings` top to bottom. [Limits: >= 3 / >= 2]
  static MeshData Sphere(int segments = 12, int rings = 8);
  // Capsule along y from -0.5 to 0.5 overall, radius 0.25 at scale 1 (so scaling x/z by 4r and y by
  // the length makes a limb).
  static MeshData Capsule(int segments = 10);
  // Cylinder of radius 0.5, y from -0.5 to 0.5.
  static MeshData Cylinder(int segments = 12);
  // A faceted gem: a crown ring over a pointed pavilion, about 1 unit tall, centred.
  static MeshData Crystal(int facets = 6);
  // Quad on the x/z plane facing +y, -0.5..0.5, uv 0..1.
  static MeshData FloorQuad();
  // Quad on the x/y plane facing +z, -0.5..0.5 (billboards are turned in the vertex shader).
  static MeshData Billboard();
  // Cone with its apex at the origin, opening along +z: the fallback view field shape.
  static MeshData FanCone(float angleDegrees, float range, int segments = 24);
};

}  // namespace Backend
