#pragma once
// The monster's state machine. The level spine needs its home point and the calls that start and
// stop it; the behaviour states and their switches arrive with the monster brain.
#include "engine/Core/Component.h"
#include "engine/Math/Vec.h"

namespace Participants::Monsters {

class MonsterAi final : public Engine::Component {
 public:
  // Where the monster stood when it was created: its spawn point.
  Engine::Vec3 Center() const { return _center; }
  bool IsActing() const { return _isActing; }

  void Begin() { _isActing = true; }
  void Stop() { _isActing = false; }

  void Awake() override { _center = GetTransform().Position(); }

 private:
  Engine::Vec3 _center{0.0f};
  bool _isActing = false;
};

}  // namespace Participants::Monsters
