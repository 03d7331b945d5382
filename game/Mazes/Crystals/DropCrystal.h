#pragma once
// A crystal thrown out of a participant that dies or is stunned. It flies in an arc to a random
// spot around the thrower, solid and on its flying layer so no collector can reach it, and lands
// as a trigger on the collecting layer, where anyone can pick it up.
#include "engine/Core/Routine.h"
#include "engine/Math/FloatCurve.h"
#include "engine/Math/Vec.h"
#include "game/Mazes/Crystals/Crystal.h"

namespace Engine {
class Collider;
class Rigidbody;
class Trail;
}  // namespace Engine

namespace Mazes::Crystals {

class DropCrystal final : public Crystal {
 public:
  // Starts a throw from `position` that lands `duration` seconds of physics steps later. The
  // height curve gives the absolute height over flight progress 0..1; its second key is the apex,
  // which this crystal raises on its own copy (the caller's curve is never changed). A curve of
  // fewer than two keys is a configuration error: it is logged and flown without the raise.
  // Draws from the engine generator, in this order: yaw, apex raise, direction x, direction z,
  // distance.
  void Init(Engine::Vec3 position, float duration, const Engine::FloatCurve& yCurve);
  void Take() override;

  bool IsFlying() const { return _throwing.IsRunning(); }

  // Authoring.
  // Layer while flying, and once landed (the layer that participants' collectors touch).
  void SetLayers(int defaultLayer, int collectingLayer) {
    _defaultLayer = defaultLayer;
    _collectingLayer = collectingLayer;
  }
  // Degrees per second about the world's vertical axis. Default 75.
  void SetRotationSpeed(float degreesPerSecond) { _rotationSpeed = degreesPerSecond; }
  // Horizontal throw distance, metres. Defaults 5.5 and 8.5.
  void SetRadii(float minRadius, float maxRadius) {
    _minRadius = minRadius;
    _maxRadius = maxRadius;
  }
  // Amount added to the apex of the height curve, metres. Defaults 0 and 0.5.
  void SetHeightModifiers(float minModifier, float maxModifier) {
    _minHeightModifier = minModifier;
    _maxHeightModifier = maxModifier;
  }
  // Uniform scale over flight progress 0..1.
  void SetSizeCurve(Engine::FloatCurve curve) { _sizeCurve = std::move(curve); }
  // Looked up on the crystal's own object on creation when not set.
  void SetBody(Engine::Rigidbody* body) { _body = body; }
  void SetCollider(Engine::Collider* collider) { _collider = collider; }
  void SetTrail(Engine::Trail* trail) { _trail = trail; }

  void Awake() override;
  void Update() override;

 private:
  Engine::Routine Throwing(float duration, Engine::Vec3 start, Engine::Vec3 end);
  void PlaceFor(float t, Engine::Vec3 start, Engine::Vec3 end);
  void Land(Engine::Vec3 start, Engine::Vec3 end);

  int _defaultLayer = 0;
  int _collectingLayer = 0;
  float _rotationSpeed = 75.0f;
  float _minRadius = 5.5f;
  float _maxRadius = 8.5f;
  float _minHeightModifier = 0.0f;
  float _maxHeightModifier = 0.5f;
  Engine::FloatCurve _sizeCurve;
  Engine::Rigidbody* _body = nullptr;
  Engine::Collider* _collider = nullptr;
  Engine::Trail* _trail = nullptr;
  Engine::Vec3 _previousPosition{0.0f};
  Engine::FloatCurve _yCurve;
  Engine::RoutineHandle _throwing;
};

}  // namespace Mazes::Crystals
