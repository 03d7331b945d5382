/*
 * Copies materials into independent instances and replaces the sky gradient's colours together.
 */
#include "engine/Render/Material.h"

namespace Engine {

std::shared_ptr<Material> Material::Clone() const {
  auto copy = std::make_shared<Material>(*this);
  // A clone's clone gains a second suffix: "A (Instance) (Instance)".
  copy->_name = _name + " (Instance)";
  return copy;
}

void Material::SetSkyColors(Rgba top, Rgba horizon, Rgba bottom) {
  _skyTop = top;
  _skyHorizon = horizon;
  _skyBottom = bottom;
}

}  // namespace Engine
