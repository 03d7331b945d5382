#include "game/Mazes/Portals/PortalPart.h"

#include "engine/Core/Transform.h"
#include "engine/Tween/Tween.h"

namespace Mazes::Portals {

namespace {
constexpr float kSettleShare = 0.2f;
}  // namespace

void PortalPart::Awake() {
  // Show: a move, and a sequence of two scale tweens.
  Engine::Tween::Reserve(GetScene(), 3, 1);
}

void PortalPart::Start() {
  if (!_recorded) RecordPosition();
}

void PortalPart::RecordPosition() {
  _recorded = true;
  _position = GetTransform().LocalPosition();
  GetTransform().SetLocalPosition(_center);
}

void PortalPart::Show(float showTime) {
  // A forced opening in the very first frame can reach a part before its own first frame.
  if (!_recorded) RecordPosition();
  _isShown = true;
  Engine::Transform& transform = GetTransform();
  Engine::Tween::LocalMove(transform, _position, showTime);
  Engine::TweenHandle jelly = Engine::Tween::Sequence(GetScene());
  jelly.Append(Engine::Tween::Scale(transform, _jellySize, showTime));
  jelly.Append(Engine::Tween::Scale(transform, _size, showTime * kSettleShare));
}

}  // namespace Mazes::Portals
