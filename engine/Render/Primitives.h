#pragma once
// Low-poly meshes built in code. Every face has its own vertices and flat normals, so the backend
// shades them faceted. All shapes are centred on the origin unless noted, y up.
// [Limits: segment counts below the minimum are raised to it; negative sizes are taken as 0]
#include "engine/Render/Mesh.h"

namespace Engine {

class Primitives {
 public:
  // Axis-aligned box of the given full size.
  static MeshPtr Box(Vec3 size);
  // UV sphere. [Limits: segments >= 3 around, rings >= 2 from pole to pole]
  static MeshPtr Sphere(float radius, int segments = 12, int rings = 8);
  // Vertical capsule: `height` is the full height including both caps. [Limits: segments >= 3,
  // capRings >= 1; a height below 2 * radius gives a sphere]
  static MeshPtr Capsule(float radius, float height, int segments = 12, int capRings = 3);
  // Vertical cylinder with both caps, from -height/2 to +height/2. [Limits: segments >= 3]
  static MeshPtr Cylinder(float radius, float height, int segments = 12);
  // Upright cone with its base disc at y = 0 and its apex at y = height. [Limits: segments >= 3]
  static MeshPtr Cone(float radius, float height, int segments = 12);
  // Horizontal rectangle on the x/z plane facing +y.
  static MeshPtr Plane(float width, float depth);
  // Upright rectangle on the x/y plane facing -z (towards a camera that looks along +z).
  static MeshPtr Quad(float width, float height);
  // Faceted crystal: a ring of `sides` points at `radius` and height `height` * 0.4, joined to a
  // point at the top (height) and a point at the bottom (0). [Limits: sides >= 3]
  static MeshPtr Crystal(float radius, float height, int sides = 6);
  // Horizontal disc facing +y. [Limits: segments >= 3]
  static MeshPtr Disc(float radius, int segments = 24);
  // Horizontal flat ring facing +y between two radii. [Limits: segments >= 3]
  static MeshPtr Ring(float innerRadius, float outerRadius, int segments = 24);
};

}  // namespace Engine
