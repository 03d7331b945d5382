#pragma once
// A picture drawn in the world: flat on the floor (footprints, blob shadows) or turned to the
// camera. Its centre is the object's position; Size is in metres before the object's scale.
#include <cstddef>
#include <string>

#include "engine/Core/Component.h"
#include "engine/Math/Rgba.h"
#include "engine/Math/Vec.h"

namespace Engine {

enum class SpriteFacing {
  Floor,      // on the object's local x/z plane, facing its +y
  Billboard,  // always facing the camera
  Upright,    // on the object's local x/y plane, facing its -z
};

class SpriteRenderer : public Component {
 public:
  // Name of a picture the content ships; the same names as interface sprites.
  const std::string& SpriteName() const { return _sprite; }
  void SetSpriteName(std::string name) { _sprite = std::move(name); }
  // Multiplies the picture; alpha fades it.
  Rgba Color() const { return _color; }
  void SetColor(Rgba color) { _color = color; }
  float Alpha() const { return _color.A; }
  void SetAlpha(float alpha) { _color.A = alpha; }
  Vec2 Size() const { return _size; }
  void SetSize(Vec2 metres) { _size = metres; }
  SpriteFacing Facing() const { return _facing; }
  void SetFacing(SpriteFacing facing) { _facing = facing; }
  // Higher orders are drawn later among sprites.
  int SortingOrder() const { return _sortingOrder; }
  void SetSortingOrder(int order) { _sortingOrder = order; }

  bool IsVisible() const { return IsActiveAndEnabled(); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderRegistry;
  std::string _sprite;
  Rgba _color{1.0f, 1.0f, 1.0f, 1.0f};
  Vec2 _size{1.0f, 1.0f};
  SpriteFacing _facing = SpriteFacing::Floor;
  int _sortingOrder = 0;
  size_t _registryIndex = static_cast<size_t>(-1);
};

}  // namespace Engine
