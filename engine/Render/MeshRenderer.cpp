#include "engine/Render/MeshRenderer.h"

#include "engine/Render/MeshFilter.h"

namespace Engine {

MeshFilter* MeshRenderer::GetMeshFilter() const {
  // Components are never removed from an object, so a found filter stays valid.
  if (!_filter) _filter = GetComponent<MeshFilter>();
  return _filter;
}

const Mesh* MeshRenderer::GetMesh() const {
  const MeshFilter* filter = GetMeshFilter();
  return filter ? filter->GetMesh().get() : nullptr;
}

}  // namespace Engine
