#pragma once
#include <cstdint>

namespace General {

// One maze of a level configuration: what its portals cost and how many monsters guard it.
class PortalData {
 public:
  PortalData() = default;
  PortalData(int32_t portalCost, bool hasTwoMonsters)
      : _portalCost(portalCost), _hasTwoMonsters(hasTwoMonsters) {}

  int32_t PortalCost() const { return _portalCost; }
  bool HasTwoMonsters() const { return _hasTwoMonsters; }

 private:
  int32_t _portalCost = 0;
  bool _hasTwoMonsters = false;
};

}  // namespace General
