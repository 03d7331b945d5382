/*
 * Tracks whether the material is this renderer's own or shared, cloning a shared one on first
 * request, and ties registry membership to being enabled.
 */
#include "engine/Render/Renderer.h"

#include "engine/Core/Scene.h"
#include "engine/Render/RenderRegistry.h"

namespace Engine {

void Renderer::SetSharedMaterial(MaterialPtr material) {
  _material = std::move(material);
  _ownsMaterial = false;
}

const MaterialPtr& Renderer::GetMaterial() {
  if (!_ownsMaterial) {
    _material = _material ? _material->Clone() : std::make_shared<Material>("Default");
    _ownsMaterial = true;
  }
  return _material;
}

void Renderer::SetMaterial(MaterialPtr material) {
  _material = std::move(material);
  // Null counts as not owned, so the next GetMaterial call creates a default material.
  _ownsMaterial = _material != nullptr;
}

void Renderer::OnEnable() {
  GetScene().System<RenderRegistry>().Add(*this);
}

void Renderer::OnDisable() {
  GetScene().System<RenderRegistry>().Remove(*this);
}

}  // namespace Engine
