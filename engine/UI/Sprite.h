#pragma once
// A picture the content ships, by name; the backend loads the file. Size is the picture's natural
// size in interface units and pivot its reference point (0..1 in each axis). A default sprite has
// no name and draws as a plain coloured quad.
#include <string>

#include "engine/Math/Vec.h"

namespace Engine {

class Sprite {
 public:
  Sprite() = default;
  explicit Sprite(std::string name, Vec2 size = {100.0f, 100.0f}, Vec2 pivot = {0.5f, 0.5f})
      : _name(std::move(name)), _size(size), _pivot(pivot) {}

  const std::string& Name() const { return _name; }
  Vec2 Size() const { return _size; }
  Vec2 Pivot() const { return _pivot; }
  bool IsSet() const { return !_name.empty(); }

  friend bool operator==(const Sprite&, const Sprite&) = default;

 private:
  std::string _name;
  Vec2 _size{0.0f};
  Vec2 _pivot{0.5f, 0.5f};
};

}  // namespace Engine
