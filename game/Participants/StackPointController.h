#pragma once
// One column of slots on a participant's back. Slots are made the first time they are asked for
// and kept for the participant's life, so a column never shrinks and a busy run makes no objects.
#include <cstdint>
#include <vector>

#include "engine/Core/Component.h"

namespace Engine {
class Transform;
}

namespace Participants {

class StackPointController final : public Engine::Component {
 public:
  // Slot `index` of the column, a child "Stack point" at `_offset` x index along the column
  // node's local z axis, made (with every slot below it) on first use.
  // [Limits: index >= 0; a negative index gives slot 0]
  Engine::Transform& GetPoint(int32_t index);

  size_t PointCount() const { return _points.size(); }

  // Authoring: metres between neighbouring slots. Default 0.3.
  void SetOffset(float metres) { _offset = metres; }

 private:
  float _offset = 0.3f;
  std::vector<Engine::Transform*> _points;
};

}  // namespace Participants
