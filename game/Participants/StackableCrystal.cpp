/*
 * Flies a pooled crystal to a target that may move. Init stores the start pose and target and
 * starts the Flying routine, which advances _progress and has PlaceFor write the pose once per
 * frame. On arrival the crystal either notifies its payee and returns to the pool through OnUsed,
 * or becomes a child of the target.
 */
#include "game/Participants/StackableCrystal.h"

#include <algorithm>
#include <utility>

#include "engine/Core/Time.h"
#include "engine/Core/Transform.h"
#include "engine/Render/Trail.h"
#include "game/Mazes/Portals/IBuyable.h"

namespace Participants {

namespace {

// Shortest-arc normalised blend: cheaper than a slerp and indistinguishable over one short flight.
Engine::Quat Blend(Engine::Quat from, Engine::Quat to, float t) {
  // A quaternion and its negative are the same rotation; flipping the sign keeps the blend on the
  // shorter arc.
  if (glm::dot(from, to) < 0.0f) to = -to;
  const Engine::Quat mixed = from * (1.0f - t) + to * t;
  const float length = glm::length(mixed);
  return length > 0.0f ? mixed / length : to;
}

}  // namespace

void StackableCrystal::Awake() {
  if (_trail == nullptr) _trail = GetComponent<Engine::Trail>();
}

void StackableCrystal::Init(Engine::Vec3 startPosition, Engine::Quat startRotation,
                            Engine::Transform& target, bool needReturn) {
  SetTrailShown(true);
  _progress = 0.0f;
  _start = startPosition;
  _startRotation = startRotation;
  _target = &target;
  _needReturn = needReturn;
  _payee = nullptr;
  Engine::Transform& transform = GetTransform();
  // Leaves the old slot first, so the former parent's movement does not carry the crystal during
  // the flight.
  transform.SetParent(nullptr, true);
  transform.SetPositionAndRotation(startPosition, startRotation);
  // Two routines running at once would both advance the same _progress.
  if (_flying.IsRunning()) StopRoutine(_flying);
  _flying = StartRoutine(Flying());
}

void StackableCrystal::Back() {
  _payee = nullptr;
  if (_flying.IsRunning()) StopRoutine(_flying);
  OnUsed();
}

Engine::Routine StackableCrystal::Flying() {
  while (_progress < 1.0f) {
    // A 0.02 s frame of a 0.5 s flight adds 0.04; a duration of zero or less adds 1 and ends the
    // loop after one step.
    _progress += _duration > 0.0f ? GetTime().DeltaTime() / _duration : 1.0f;
    PlaceFor(_progress);
    co_await Engine::NextFrame{};
  }
  PlaceFor(1.0f);
  SetTrailShown(false);
  if (_needReturn) {
    // The payee hears of the arrival before the crystal is parked: going back to the pool
    // deactivates the object, which ends this routine.
    Mazes::Portals::IBuyable* payee = std::exchange(_payee, nullptr);
    if (payee != nullptr) payee->TakePayment();
    OnUsed();
  } else if (_target != nullptr) {
    // PlaceFor(1) has already put the crystal at the slot, so keeping the world pose makes it ride
    // from there without a jump.
    GetTransform().SetParent(_target, true);
  }
}

void StackableCrystal::PlaceFor(float progress) {
  if (_target == nullptr) return;
  // The last step can pass 1, as in 0.96 + 0.08 = 1.04; clamping stops the straight line and the
  // rotation at the target.
  const float c = std::clamp(progress, 0.0f, 1.0f);
  Engine::Vec3 position = _start + (_target->Position() - _start) * c;
  position.y += _yCurve.Evaluate(progress);
  GetTransform().SetPositionAndRotation(position, Blend(_startRotation, _target->Rotation(), c));
}

void StackableCrystal::SetTrailShown(bool shown) {
  if (_trail == nullptr) return;
  _trail->SetEnabled(shown);
}

}  // namespace Participants
