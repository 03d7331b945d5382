#pragma once
#include "engine/Math/Vec.h"

namespace Participants {
class Participant;
}

namespace Mazes::Portals {

// Where a participant passing a portal lands.
class IPointHolder {
 public:
  virtual ~IPointHolder() = default;
  virtual Engine::Vec3 GetPoint(Participants::Participant& participant) = 0;
};

}  // namespace Mazes::Portals
