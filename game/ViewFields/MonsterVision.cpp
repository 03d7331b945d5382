/*
 * Picks one participant per physics step as the monster's current target, and catches those met
 * too close on the way. FixedUpdate sorts the watched participants by distance and tests them in
 * that order; the first in sight is chosen. Deaths and warps can arrive outside that check, so
 * their handlers clear the current target themselves. Awake must run first, as it fetches the
 * physics world for the wall test.
 */
#include "game/ViewFields/MonsterVision.h"

#include <algorithm>
#include <cmath>

#include "engine/Core/Scene.h"
#include "engine/Math/InsertionSort.h"
#include "engine/Math/MathUtil.h"
#include "engine/Physics/PhysicsWorld.h"
#include "engine/Physics/SphereCollider.h"
#include "game/Participants/Participant.h"
#include "game/ViewFields/ViewFieldRenderer.h"

namespace ViewFields {

void MonsterVision::Awake() {
  _world = &GetScene().System<Engine::PhysicsWorld>();
  // The racers join as they enter the maze, in the middle of play: their room is made now.
  _targets.reserve(kExpectedTargets);
  _ordered.reserve(kExpectedTargets);
  if (_collider) _collider->SetRadius(_wallRange);
  if (_viewFieldRenderer)
    _viewFieldRenderer->Init(_view.MeshResolution, _view.Range, _view.BackRange, _view.Angle,
                             _view.ObstacleMask);
  SetEnabled(false);
}

const Engine::Transform& MonsterVision::Eyes() const {
  return _eyes ? *_eyes : GetTransform();
}

void MonsterVision::AddTarget(Participants::Participant& target) {
  // Checked before subscribing, so a second add cannot attach the handlers twice.
  if (std::find(_targets.begin(), _targets.end(), &target) != _targets.end()) return;
  target.Died.Subscribe(this, &MonsterVision::OnTargetDied);
  target.Warped.Subscribe(this, &MonsterVision::OnTargetWarped);
  _targets.push_back(&target);
  _ordered.reserve(_targets.size());
}

void MonsterVision::FixedUpdate() {
  if (!_targets.empty()) CheckTargetsVisibility();
}

// The walk stops at the first participant seen, so those after it are not caught in this step.
// With a kill range of 5 and two participants in the open cone beyond the near zone, one at 2 m is
// caught and the next, at 6 m, becomes the target.
void MonsterVision::CheckTargetsVisibility() {
  const Engine::Vec3 eyes = Eyes().Position();
  _ordered.clear();
  for (Participants::Participant* p : _targets) {
    const Engine::Vec3 offset = p->GetTransform().Position() - eyes;
    _ordered.push_back({glm::dot(offset, offset), p});
  }
  // A maze holds at most four participants.
  Engine::InsertionSort(
      _ordered.begin(), _ordered.end(),
      [](const Candidate& a, const Candidate& b) { return a.SqrDistance < b.SqrDistance; });

  // A catch kills in the middle of the walk, so IsDead is read as each one is reached.
  Participants::Participant* chosen = nullptr;
  // The walk goes over _ordered, because a handler may take participants out of _targets
  // meanwhile.
  for (const Candidate& c : _ordered) {
    if (c.Participant->IsDead()) continue;
    if (IsTargetVisible(*c.Participant)) {
      chosen = c.Participant;
      break;
    }
  }

  if (chosen) {
    if (chosen != _currentTarget) SetTarget(*chosen);
  } else if (_currentTarget) {
    ResetTarget();
  }
}

bool MonsterVision::IsTargetVisible(Participants::Participant& target) {
  const Engine::Transform& eyes = Eyes();
  const Engine::Vec3 from = eyes.Position();
  const Engine::Vec3 position = target.GetTransform().Position();
  const Engine::Vec3 level{position.x, from.y, position.z};

  Engine::RaycastHit hit;
  // Walls come first, so a participant behind one is neither seen nor caught.
  if (_world && _world->Linecast(from, level, hit, _view.ObstacleMask)) return false;

  const Engine::Vec3 flat = level - from;
  const float distance = std::sqrt(flat.x * flat.x + flat.z * flat.z);
  if (distance > _view.Range) return false;

  // Angle is 0 for a zero offset: a participant right at the eyes is dead ahead.
  const float angle = Engine::Math::Angle(eyes.Forward(), flat);
  // An Angle of 90 allows 45 degrees either side.
  const bool inCone = angle <= _view.Angle * 0.5f + kAngleSlack;

  if (distance <= _view.BackRange) {
    if (!inCone) return true;
  } else {
    if (!inCone) return false;
    if (distance > _killRange) return true;
  }
  // A caught participant counts as unseen even if Die leaves it alive, so the caller goes on to
  // the next one.
  Attacking.Raise();
  target.Die();
  return false;
}

void MonsterVision::SetTarget(Participants::Participant& target) {
  TargetFound.Raise(target);
  _currentTarget = &target;
}

void MonsterVision::ResetTarget() {
  TargetLost.Raise();
  _currentTarget = nullptr;
}

void MonsterVision::RemoveTarget(Participants::Participant& target) {
  target.Died.Unsubscribe(this, &MonsterVision::OnTargetDied);
  auto it = std::find(_targets.begin(), _targets.end(), &target);
  if (it != _targets.end()) _targets.erase(it);
}

void MonsterVision::OnTargetDied(Participants::Participant& target) {
  if (&target != _currentTarget) return;
  // Cleared before the event, so a check still under way does not raise TargetLost for the same
  // target too.
  _currentTarget = nullptr;
  TargetDied.Raise();
}

void MonsterVision::OnTargetWarped(Participants::Participant& target) {
  // RemoveTarget drops only the Died subscription, so Warped is dropped here.
  target.Warped.Unsubscribe(this, &MonsterVision::OnTargetWarped);
  RemoveTarget(target);
  if (&target != _currentTarget) return;
  _currentTarget = nullptr;
  TargetWarped.Raise();
}

void MonsterVision::OnTriggerEnter(Engine::Collider& other) {
  if (other.GetGameObject().Layer() == _edgeLayer) EdgeReached.Raise();
}

}  // namespace ViewFields
