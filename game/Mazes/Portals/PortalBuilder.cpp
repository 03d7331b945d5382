#include "game/Mazes/Portals/PortalBuilder.h"

#include <cmath>

#include "game/Mazes/Portals/PortalData.h"
#include "game/Mazes/Portals/PortalPart.h"

namespace Mazes::Portals {

int32_t PortalBuilder::TargetIndex(int32_t cost, int32_t startCost, size_t partCount) {
  // A portal that was free before its first frame has nothing to build towards; dividing by its
  // start cost would give NaN or infinity.
  if (startCost <= 0 || partCount == 0) return -1;
  const float share = 1.0f - float(cost) / float(startCost);
  const float parts = share * float(partCount);
  if (!std::isfinite(parts) || parts < 1.0f) return -1;
  if (parts >= float(partCount)) return int32_t(partCount) - 1;
  return int32_t(parts) - 1;
}

void PortalBuilder::OnEnable() {
  if (_data) _data->CostChanged.Subscribe(this, &PortalBuilder::OnCostChanged);
}

void PortalBuilder::OnDisable() {
  if (_data) _data->CostChanged.Unsubscribe(this, &PortalBuilder::OnCostChanged);
}

void PortalBuilder::Start() {
  _startCost = _data ? _data->Cost() : 0;
}

void PortalBuilder::OnCostChanged() {
  const int32_t target = TargetIndex(_data->Cost(), _startCost, _parts.size());
  if (target > _index) StartRoutine(Building(target));
}

Engine::Routine PortalBuilder::Building(int32_t target) {
  while (_index < target) {
    ++_index;
    if (PortalPart* part = _parts[size_t(_index)]) part->Show(_showTime);
    co_await Engine::Seconds{_interval};
  }
}

}  // namespace Mazes::Portals
