#pragma once
// Draws an articulated model that the backend builds and poses itself (the stick figure): the
// model kind names which one, the backend reads the animation state of the animator on this
// object (or its nearest ancestor) to pose it each frame. Hidden by disabling the component.
#include <string>

#include "engine/Render/Renderer.h"

namespace Engine {

class SkinnedModelRenderer : public Renderer {
 public:
  // "Stickman" unless set otherwise.
  const std::string& ModelKind() const { return _modelKind; }
  void SetModelKind(std::string kind) { _modelKind = std::move(kind); }

  // Convenience for "shown" and "hidden"; the same as enabling and disabling the component.
  void Show() { SetEnabled(true); }
  void Hide() { SetEnabled(false); }

 private:
  std::string _modelKind = "Stickman";
};

}  // namespace Engine
