#pragma once
// A monster's senses. The level spine hands it the participants of its maze; sight, catching and
// edge sensing arrive with the monster vision.
#include <vector>

#include "engine/Core/Component.h"

namespace Participants {
class Participant;
}

namespace ViewFields {

class MonsterVision final : public Engine::Component {
 public:
  // Each participant once; it stays while dead and leaves when it warps out of the maze.
  void AddTarget(Participants::Participant& target);
  const std::vector<Participants::Participant*>& Targets() const { return _targets; }

 private:
  void OnTargetDied(Participants::Participant& target);
  void OnTargetWarped(Participants::Participant& target);

  std::vector<Participants::Participant*> _targets;
};

}  // namespace ViewFields
