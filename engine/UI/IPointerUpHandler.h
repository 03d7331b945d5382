#pragma once
#include "engine/UI/PointerEventData.h"

namespace Engine {

// Implemented by a component (alongside Component) to receive pointer up events; see UISystem
// for when and to whom they go.
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& data) = 0;
};

}  // namespace Engine
