#pragma once
// An axis-aligned rectangle: x, y of its lower-left corner and its size.
#include "engine/Math/Vec.h"

namespace Engine {

struct Rect {
  float X = 0.0f;
  float Y = 0.0f;
  float Width = 0.0f;
  float Height = 0.0f;

  Vec2 Min() const { return {X, Y}; }
  Vec2 Max() const { return {X + Width, Y + Height}; }
  Vec2 Center() const { return {X + Width * 0.5f, Y + Height * 0.5f}; }
  Vec2 Size() const { return {Width, Height}; }
  // Edges included.
  bool Contains(Vec2 p) const {
    return p.x >= X && p.y >= Y && p.x <= X + Width && p.y <= Y + Height;
  }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace Engine
