#pragma once
// A small crystal that rides in a slot on a participant's back. It flies along an arc from where
// it was picked up to its slot (and then rides there), or from its slot to a payment target and
// back to its pool on arrival. The target is followed every frame, so a crystal flying to a slot
// keeps up with its running participant.
#include "engine/Core/Routine.h"
#include "engine/Math/FloatCurve.h"
#include "engine/Math/Vec.h"
#include "game/Pooling/PoolObject.h"

namespace Engine {
class Trail;
class Transform;
}  // namespace Engine
namespace Mazes::Portals {
class IBuyable;
}

namespace Participants {

class StackableCrystal final : public Pooling::PoolObject {
 public:
  // Starts a flight of `_duration` seconds from the given world pose to `target`. With
  // `needReturn` the crystal goes back to its pool on arrival; otherwise it becomes a child of
  // `target` and rides there. A flight still running is replaced. Clears any payee.
  void Init(Engine::Vec3 startPosition, Engine::Quat startRotation, Engine::Transform& target,
            bool needReturn);
  // Who is told (TakePayment, once) when the current flight arrives; set right after Init by a
  // payment. Back() and the next Init forget it, so a crystal pays only for the flight it is on.
  void SetPayee(Mazes::Portals::IBuyable* payee) { _payee = payee; }
  // Back to the pool at once; a flight still running ends with it and pays nobody.
  void Back();

  bool IsFlying() const { return _flying.IsRunning(); }
  float Progress() const { return _progress; }

  // Authoring.
  // Seconds of one flight. Default 1. [Limits: > 0; smaller values arrive on the next frame]
  void SetDuration(float seconds) { _duration = seconds; }
  // Height in metres added to the straight line over progress 0..1; 0 at both ends so the
  // crystal rests exactly on its slot.
  void SetYCurve(Engine::FloatCurve curve) { _yCurve = std::move(curve); }
  // The ribbon drawn during a flight; looked up on the object on creation when not set.
  void SetTrail(Engine::Trail* trail) { _trail = trail; }

  void Awake() override;

 private:
  Engine::Routine Flying();
  void PlaceFor(float progress);
  void SetTrailShown(bool shown);

  float _duration = 1.0f;
  Engine::FloatCurve _yCurve;
  Engine::Trail* _trail = nullptr;
  float _progress = 0.0f;
  bool _needReturn = false;
  Engine::Vec3 _start{0.0f};
  Engine::Quat _startRotation{1.0f, 0.0f, 0.0f, 0.0f};
  Engine::Transform* _target = nullptr;
  Mazes::Portals::IBuyable* _payee = nullptr;
  Engine::RoutineHandle _flying;
};

}  // namespace Participants
