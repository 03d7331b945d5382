#include "game/Participants/FootprintController.h"

#include <typeindex>

#include "engine/Core/Log.h"
#include "game/Participants/Footprint.h"
#include "game/Pooling/PoolManager.h"

namespace Participants {

void FootprintController::Start() {
  _poolManager = Pooling::PoolManager::Of(GetScene());
  // Said once here rather than thrown at every step of the walk.
  if (_poolManager && !_poolManager->FindPool(std::type_index(typeid(Footprint)))) {
    Engine::Log::Error("footprints: '" + GetGameObject().Name() +
                       "' finds no Footprint pool in the pool manager; its steps leave no print");
    _poolManager = nullptr;
  }
}

void FootprintController::SetLeftFootprint() {
  SetFootprint(_leftFoot);
}
void FootprintController::SetRightFootprint() {
  SetFootprint(_rightFoot);
}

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
