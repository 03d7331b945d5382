/*
 * Hands this surface's settings to the scene's NavigationSystem and returns its build result.
 */
#include "engine/Navigation/NavMeshSurface.h"

#include "engine/Core/Scene.h"
#include "engine/Navigation/NavigationSystem.h"

namespace Engine {

bool NavMeshSurface::BuildNavMesh() {
  return GetScene().System<NavigationSystem>().Build(_settings);
}

}  // namespace Engine
