#include "game/Mazes/Portals/PortalData.h"

namespace Mazes::Portals {

void PortalData::ChangeCost(int32_t amount) {
  if (_cost == 0) return;
  // In 64 bits so that a huge amount cannot wrap the cost back above zero.
  const int64_t next = int64_t(_cost) - int64_t(amount);
  _cost = next < 0 ? 0 : int32_t(next);
  PreCostChanged.Raise();
}

void PortalData::ForceActive() {
  _cost = 0;
  CostChanged.Raise();
}

}  // namespace Mazes::Portals
