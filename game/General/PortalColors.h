#pragma once
#include "engine/Math/ColorGradient.h"
#include "engine/Math/Rgba.h"
#include "engine/Render/Material.h"

namespace General {

// A team's colours on a portal: the frame material and the zone, dust and glow effects.
class PortalColors {
 public:
  PortalColors() = default;
  PortalColors(Engine::MaterialPtr portal, Engine::ColorGradient portalOpenZone, Engine::Rgba dust,
               Engine::Rgba glow)
      : _portal(std::move(portal)),
        _portalOpenZone(std::move(portalOpenZone)),
        _dust(dust),
        _glow(glow) {}

  const Engine::MaterialPtr& Portal() const { return _portal; }
  const Engine::ColorGradient& PortalOpenZone() const { return _portalOpenZone; }
  Engine::Rgba Dust() const { return _dust; }
  Engine::Rgba Glow() const { return _glow; }

 private:
  Engine::MaterialPtr _portal;
  Engine::ColorGradient _portalOpenZone;
  Engine::Rgba _dust;
  Engine::Rgba _glow;
};

}  // namespace General
