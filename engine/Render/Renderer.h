#pragma once
// Base of the components that draw with a material (MeshRenderer, SkinnedModelRenderer).
// A renderer is drawn while it is active and enabled; disabling the component hides it.
// It joins the scene's RenderRegistry in OnEnable and leaves it in OnDisable, so subclasses that
// override those must call the base.
#include <cstddef>

#include "engine/Core/Component.h"
#include "engine/Render/Material.h"

namespace Engine {

class Renderer : public Component {
 public:
  // The material as assigned; may be shared with other renderers. Null draws a default white.
  const MaterialPtr& SharedMaterial() const { return _material; }
  void SetSharedMaterial(MaterialPtr material);
  // This renderer's own material: the first call replaces the shared material by a copy of it
  // (a default material when there was none), later calls return that same copy.
  const MaterialPtr& GetMaterial();
  // Assigns `material` as this renderer's own, with no copy.
  void SetMaterial(MaterialPtr material);
  bool HasOwnMaterial() const { return _ownsMaterial; }

  bool CastShadows() const { return _castShadows; }
  void SetCastShadows(bool on) { _castShadows = on; }
  bool ReceiveShadows() const { return _receiveShadows; }
  void SetReceiveShadows(bool on) { _receiveShadows = on; }
  // Among transparent things, higher orders are drawn later (on top); equal orders back to front.
  int SortingOrder() const { return _sortingOrder; }
  void SetSortingOrder(int order) { _sortingOrder = order; }

  bool IsVisible() const { return IsActiveAndEnabled(); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderRegistry;
  MaterialPtr _material;
  bool _ownsMaterial = false;
  bool _castShadows = true;
  bool _receiveShadows = true;
  int _sortingOrder = 0;
  size_t _registryIndex = static_cast<size_t>(-1);
};

}  // namespace Engine
