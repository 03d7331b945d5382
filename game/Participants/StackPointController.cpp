/*
 * Grows a column of slot transforms on demand. Start builds a stock of unparented nodes, GetPoint
 * moves them under the column one at a time, and OnDestroy removes the ones left over. Once the
 * stock is used up, GetPoint creates nodes directly under the column.
 */
#include "game/Participants/StackPointController.h"

#include <algorithm>

#include "engine/Core/Scene.h"
#include "engine/Core/Transform.h"

namespace Participants {

void StackPointController::Start() {
  _points.reserve(kReadyPoints);
  GetTransform().ReserveChildren(kReadyPoints);
  _ready.reserve(kReadyPoints);
  // Slots made by a GetPoint call before Start count against the stock: with 2 in place, 30 nodes
  // are made.
  for (size_t i = _points.size(); i < kReadyPoints; ++i) {
    Engine::GameObject& node = GetScene().CreateObject("Stack point");
    node.GetTransform().ReserveChildren(1);
    _ready.push_back(&node);
  }
  // GetPoint pops from the back, so reversing hands nodes out in creation order.
  std::reverse(_ready.begin(), _ready.end());
}

void StackPointController::OnDestroy() {
  for (Engine::GameObject* node : _ready) GetScene().Destroy(*node);
  _ready.clear();
}

Engine::Transform& StackPointController::GetPoint(int32_t index) {
  const size_t wanted = index < 0 ? 0 : size_t(index);
  while (wanted >= _points.size()) {
    Engine::GameObject* node = nullptr;
    if (!_ready.empty()) {
      node = _ready.back();
      _ready.pop_back();
      node->GetTransform().SetParent(&GetTransform(), false);
    }
    Engine::GameObject& point =
        node != nullptr ? *node : GetScene().CreateObject("Stack point", &GetTransform());
    Engine::Transform& transform = point.GetTransform();
    // The size is still the new slot's own index here, so at the default offset slot 3 sits at z =
    // 0.9.
    transform.SetLocalPosition({0.0f, 0.0f, _offset * float(_points.size())});
    transform.SetLocalRotation(Engine::QuatIdentity());
    // The crystal riding here becomes its child.
    transform.ReserveChildren(1);
    _points.push_back(&transform);
  }
  return *_points[wanted];
}

}  // namespace Participants
