/*
 * Keeps the sprite in the scene's RenderRegistry from OnEnable until OnDisable takes it out.
 */
#include "engine/Render/SpriteRenderer.h"

#include "engine/Core/Scene.h"
#include "engine/Render/RenderRegistry.h"

namespace Engine {

void SpriteRenderer::OnEnable() {
  GetScene().System<RenderRegistry>().Add(*this);
}

void SpriteRenderer::OnDisable() {
  GetScene().System<RenderRegistry>().Remove(*this);
}

}  // namespace Engine
