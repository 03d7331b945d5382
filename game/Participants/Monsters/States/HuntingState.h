#pragma once
// The monster chases a participant at hunting speed until the brain calms it down.
#include "game/Participants/Monsters/States/FollowingState.h"

namespace Participants::Monsters::States {

class HuntingState final : public FollowingState {
 public:
  std::string_view Name() const override { return "Participants::Monsters::States::HuntingState"; }

  // Seconds a lost target is still chased. [Limits: >= 0] No code default: authored per monster.
  float LossDelay() const { return _lossDelay; }
  void SetLossDelay(float seconds) { _lossDelay = seconds; }

 private:
  float _lossDelay = 0.0f;
};

}  // namespace Participants::Monsters::States
