#pragma once
// What a pointer handler is told about the pointer event it receives.
#include "engine/Math/Vec.h"

namespace Engine {

class GameObject;

struct PointerEventData {
  Vec2 Position{0.0f};       // pixels, lower-left origin, this frame
  Vec2 PressPosition{0.0f};  // where the press began
  int Button = 0;            // always the primary button
  // The object that received the down (and receives the up); null before a press.
  GameObject* Pressed = nullptr;
  // The object under the pointer this frame that takes events, or null.
  GameObject* Hovered = nullptr;
};

}  // namespace Engine
