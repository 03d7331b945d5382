#pragma once
// One column of slots on a participant's back. Slots are made the first time they are asked for
// and kept for the participant's life, so a column never shrinks and a busy run makes no objects.
#include <cstdint>
#include <vector>

#include "engine/Core/Component.h"

namespace Engine {
class GameObject;
class Transform;
}  // namespace Engine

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

  // The nodes of the first kReadyPoints slots are made here, on their own outside the column,
  // and join it as each slot is first asked for: play makes no objects for them.
  void Start() override;
  // Nodes that never became slots go with the column.
  void OnDestroy() override;

  // Half of the crystals a back has room for up front (one column's share).
  static constexpr size_t kReadyPoints = 32;

 private:
  float _offset = 0.3f;
  std::vector<Engine::Transform*> _points;
  std::vector<Engine::GameObject*> _ready;  // the next slot's node is the back one
};

}  // namespace Participants
