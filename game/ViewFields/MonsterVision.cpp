#include "game/ViewFields/MonsterVision.h"

#include <algorithm>

#include "game/Participants/Participant.h"

namespace ViewFields {

void MonsterVision::AddTarget(Participants::Participant& target) {
  if (std::find(_targets.begin(), _targets.end(), &target) != _targets.end()) return;
  target.Died.Subscribe(this, &MonsterVision::OnTargetDied);
  target.Warped.Subscribe(this, &MonsterVision::OnTargetWarped);
  _targets.push_back(&target);
}

void MonsterVision::OnTargetDied(Participants::Participant& /*target*/) {}

void MonsterVision::OnTargetWarped(Participants::Participant& target) {
  target.Died.Unsubscribe(this, &MonsterVision::OnTargetDied);
  target.Warped.Unsubscribe(this, &MonsterVision::OnTargetWarped);
  auto it = std::find(_targets.begin(), _targets.end(), &target);
  if (it != _targets.end()) _targets.erase(it);
}

}  // namespace ViewFields
