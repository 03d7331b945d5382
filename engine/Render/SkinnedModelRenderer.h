#pragma once
// Draws an articulated model that the backend builds and poses itself: the object's Look names
// which model (see Look.h), and the backend reads the animation state of the animator on this
// object (or its nearest ancestor) to pose it each frame. Hidden by disabling the component.
#include "engine/Render/Renderer.h"

namespace Engine {

class SkinnedModelRenderer : public Renderer {
 public:
  // Convenience for "shown" and "hidden"; the same as enabling and disabling the component.
  void Show() { SetEnabled(true); }
  void Hide() { SetEnabled(false); }
};

}  // namespace Engine
