#pragma once
// What a pointer handler is told about the pointer event it receives.
#include "engine/Math/Vec.h"

namespace Engine {

class GameObject;

struct PointerEventData {
  Vec2 position{0.0f};       // pixels, lower-left origin, this frame
  Vec2 pressPosition{0.0f};  // where the press began
  int button = 0;            // always the primary button
  // The object that received the down (and receives the up); null before a press.
  GameObject* pressed = nullptr;
  // The object under the pointer this frame that takes events, or null.
  GameObject* hovered = nullptr;
};

}  // namespace Engine
