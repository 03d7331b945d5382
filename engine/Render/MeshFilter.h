#pragma once
// Holds the mesh that a MeshRenderer on the same object draws.
#include "engine/Core/Component.h"
#include "engine/Render/Mesh.h"

namespace Engine {

class MeshFilter : public Component {
 public:
  const MeshPtr& GetMesh() const { return _mesh; }
  void SetMesh(MeshPtr mesh) { _mesh = std::move(mesh); }

 private:
  MeshPtr _mesh;
};

}  // namespace Engine
