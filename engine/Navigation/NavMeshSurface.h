#pragma once
// An authored navigation surface: the build settings and which sources belong to it. The scene
// has one navigation mesh; building any surface rebuilds that mesh from the sources of every
// active, enabled surface, so rebuilding several surfaces in turn (as the course builder does)
// always ends with all of them in the mesh.
#include "engine/Core/Component.h"
#include "engine/Navigation/NavMeshBuildSettings.h"

namespace Engine {

enum class NavMeshCollectMode {
  Children,  // sources on this object and below it
  All,       // every source in the scene
};

class NavMeshSurface : public Component {
 public:
  NavMeshBuildSettings& Settings() { return _settings; }
  const NavMeshBuildSettings& Settings() const { return _settings; }
  void SetSettings(const NavMeshBuildSettings& settings) { _settings = settings; }

  NavMeshCollectMode CollectMode() const { return _collect; }
  void SetCollectMode(NavMeshCollectMode mode) { _collect = mode; }

  // Rebuilds the scene's mesh with this surface's settings (see above). Live agents are placed
  // on the new mesh. False when nothing walkable came out; the old mesh is gone either way.
  bool BuildNavMesh();

 private:
  NavMeshBuildSettings _settings;
  NavMeshCollectMode _collect = NavMeshCollectMode::Children;
};

}  // namespace Engine
