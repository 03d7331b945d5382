#include "game/Participants/Bots/EscapeState.h"

#include <cmath>

#include "engine/Core/Scene.h"
#include "engine/Navigation/NavMeshHit.h"
#include "engine/Navigation/NavigationSystem.h"
#include "engine/Physics/Collider.h"
#include "engine/Physics/PhysicsWorld.h"
#include "game/Participants/Bots/BotMovement.h"

namespace Participants::Bots {

namespace {

// A zero or non-finite vector has no direction; the caller picks its own fallback.
bool TryNormalise(Engine::Vec3 v, Engine::Vec3& out) {
  const float length = glm::length(v);
  if (!(length > 1e-6f) || !std::isfinite(length)) return false;
  out = v / length;
  return true;
}

}  // namespace

void EscapeState::Begin() {
  _isHided = false;
  Movement->Reached.Subscribe(this, &EscapeState::OnPointReached);
  SetEscapePoint();
}

void EscapeState::Finish() {
  BotState::Finish();
  Movement->Reached.Unsubscribe(this, &EscapeState::OnPointReached);
}

void EscapeState::OnPointReached() { SetEscapePoint(); }

void EscapeState::SetEscapePoint() {
  if (!Movement->IsActive()) return;
  Engine::Vec3 point;
  if (_isHided) {
    point = GetPoint();
  } else {
    _isHided = true;
    if (!TryFindHidePosition(point)) point = GetPoint();
  }
  Movement->MoveTo(point);
}

Engine::Vec3 EscapeState::GetPoint() const {
  const Engine::Transform& self = Movement->GetTransform();
  const Engine::Vec3 position = self.Position();
  if (!_monster) return position;
  Engine::Vec3 away;
  // A monster standing exactly on the bot gives no direction: run the way the bot faces.
  if (!TryNormalise(position - _monster->Position(), away) && !TryNormalise(self.Forward(), away))
    return position;
  return position + away * _escapeRadius;
}

bool EscapeState::TryFindHidePosition(Engine::Vec3& position) {
  Engine::Scene& scene = Movement->GetScene();
  auto* physics = scene.FindSystem<Engine::PhysicsWorld>();
  auto* navigation = scene.FindSystem<Engine::NavigationSystem>();
  _walls.clear();
  if (!physics || !navigation || !_monster) return false;
  const Engine::Vec3 bot = Movement->GetTransform().Position();
  physics->OverlapSphere(bot, _wallRadius, _walls, _wallMask);

  // Insertion sort: stable, and free of the temporary buffer std::stable_sort asks for.
  auto distance = [bot](const Engine::Collider* c) {
    const Engine::Vec3 d = c->GetTransform().Position() - bot;
    return glm::dot(d, d);
  };
  for (size_t i = 1; i < _walls.size(); ++i) {
    Engine::Collider* wall = _walls[i];
    const float key = distance(wall);
    size_t j = i;
    for (; j > 0 && distance(_walls[j - 1]) > key; --j) _walls[j] = _walls[j - 1];
    _walls[j] = wall;
  }

  const int mask = Movement->AgentMask();
  const Engine::Vec3 monster = _monster->Position();
  for (const Engine::Collider* wall : _walls) {
    const Engine::Vec3 wallPosition = wall->GetTransform().Position();
    Engine::NavMeshHit foot;
    if (!navigation->SamplePosition(wallPosition, foot, WallDistance, mask)) continue;
    // The edge point is used whether or not an edge was found (the query then gives the foot).
    Engine::NavMeshHit edge;
    navigation->FindClosestEdge(foot.Position, edge, mask);
    Engine::Vec3 towardsMonster;
    if (!TryNormalise(monster - edge.Position, towardsMonster)) continue;
    Engine::NavMeshHit hide;
    if (navigation->SamplePosition(wallPosition - 2.0f * towardsMonster, hide, 2.0f, mask)) {
      position = hide.Position;
      return true;
    }
  }
  return false;
}

}  // namespace Participants::Bots
