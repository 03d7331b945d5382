#pragma once
// The monster has just noticed a participant: it follows it at attention speed while the brain
// decides whether to hunt or to calm down.
#include "game/Participants/Monsters/States/FollowingState.h"

namespace Participants::Monsters::States {

class AttentionState final : public FollowingState {
 public:
  std::string_view Name() const override {
    return "Participants::Monsters::States::AttentionState";
  }

  // Seconds of attention before a hunt begins or the monster calms down. [Limits: >= 0]
  float FindingDuration() const { return _findingDuration; }
  void SetFindingDuration(float seconds) { _findingDuration = seconds; }

 private:
  float _findingDuration = 1.0f;
};

}  // namespace Participants::Monsters::States
