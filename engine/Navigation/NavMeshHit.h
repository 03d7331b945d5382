#pragma once
// Result of a navigation query (nearest point, nearest edge, ray along the mesh).
#include <limits>

#include "engine/Math/Vec.h"

namespace Engine {

struct NavMeshHit {
  // The point found: on the mesh (nearest point), on the boundary (edge, ray).
  Vec3 Position{0.0f};
  // Horizontal unit vector pointing from the boundary into the walkable area; zero when the
  // query has no boundary to report.
  Vec3 Normal{0.0f};
  // Metres from the query point to Position; infinity when nothing was found.
  float Distance = std::numeric_limits<float>::infinity();
  // Area bit (1 << area) of the polygon under Position; 0 when nothing was found.
  int Mask = 0;
  bool Hit = false;
};

enum class NavMeshPathStatus {
  Complete,  // the corners end at the requested point
  Partial,   // the point cannot be reached; the corners end as near to it as the mesh allows
  Invalid,   // no mesh, or one of the ends is not on it
};

}  // namespace Engine
