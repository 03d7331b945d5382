#include "game/Participants/FootprintController.h"

#include "game/Participants/Footprint.h"
#include "game/Tarvix/Pooling/PoolManager.h"

namespace Participants {

void FootprintController::Start() { _poolManager = Tarvix::Pooling::PoolManager::Instance(); }

void FootprintController::SetLeftFootprint() { SetFootprint(_leftFoot); }
void FootprintController::SetRightFootprint() { SetFootprint(_rightFoot); }

void FootprintController::SetFootprint(const Engine::Transform* foot) {
  // A step before the first frame (or a model without that foot) leaves no print.
  if (!_poolManager || !foot) return;
  _poolManager->Take<Footprint>().Init(foot->Position(), GetTransform().Rotation(), _color);
}

bool FootprintController::HandleMessage(std::string_view name) {
  if (name == "SetLeftFootprint") {
    SetLeftFootprint();
    return true;
  }
  if (name == "SetRightFootprint") {
    SetRightFootprint();
    return true;
  }
  return false;
}

}  // namespace Participants
