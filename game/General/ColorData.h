#pragma once
#include "game/General/PortalColors.h"
#include "game/General/StickmanColors.h"

namespace General {

// One team's colour sets, for its participant and for its portals.
class ColorData {
 public:
  ColorData() = default;
  ColorData(General::StickmanColors stickmanColors, General::PortalColors portalColors)
      : _stickmanColors(std::move(stickmanColors)), _portalColors(std::move(portalColors)) {}

  const General::StickmanColors& StickmanColors() const { return _stickmanColors; }
  const General::PortalColors& PortalColors() const { return _portalColors; }

 private:
  General::StickmanColors _stickmanColors;
  General::PortalColors _portalColors;
};

}  // namespace General
