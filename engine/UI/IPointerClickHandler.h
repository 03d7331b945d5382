#pragma once
#include "engine/UI/PointerEventData.h"

namespace Engine {

// Implemented by a component (alongside Component) to receive pointer click events; see UISystem
// for when and to whom they go.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& data) = 0;
};

}  // namespace Engine
