#include "game/Participants/StackPointController.h"

#include "engine/Core/Scene.h"
#include "engine/Core/Transform.h"

namespace Participants {

Engine::Transform& StackPointController::GetPoint(int32_t index) {
  const size_t wanted = index < 0 ? 0 : size_t(index);
  while (wanted >= _points.size()) {
    Engine::GameObject& point = GetScene().CreateObject("Stack point", &GetTransform());
    Engine::Transform& transform = point.GetTransform();
    transform.SetLocalPosition({0.0f, 0.0f, _offset * float(_points.size())});
    transform.SetLocalRotation(Engine::QuatIdentity());
    // The crystal riding here becomes its child.
    transform.ReserveChildren(1);
    _points.push_back(&transform);
  }
  return *_points[wanted];
}

}  // namespace Participants
