#pragma once
// Draws the mesh of the MeshFilter on the same object with the object's world matrix.
#include "engine/Render/Renderer.h"

namespace Engine {

class MeshFilter;
class Mesh;

class MeshRenderer : public Renderer {
 public:
  // The MeshFilter of this object (looked up once it exists), or null.
  MeshFilter* GetMeshFilter() const;
  // Its mesh, or null.
  const Mesh* GetMesh() const;

 private:
  mutable MeshFilter* _filter = nullptr;
};

}  // namespace Engine
