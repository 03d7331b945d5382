#pragma once
#include "engine/UI/PointerEventData.h"

namespace Engine {

// Implemented by a component (alongside Component) to receive pointer down events; see UISystem
// for when and to whom they go.
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& data) = 0;
};

}  // namespace Engine
