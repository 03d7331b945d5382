#include "game/Mazes/Crystals/DropCrystal.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/Core/Log.h"
#include "engine/Core/Random.h"
#include "engine/Core/Time.h"
#include "engine/Core/Transform.h"
#include "engine/Math/MathUtil.h"
#include "engine/Physics/Collider.h"
#include "engine/Physics/Rigidbody.h"
#include "engine/Render/Trail.h"

namespace Mazes::Crystals {

namespace {
constexpr size_t kApexKey = 1;
// Keys of the longest height curve the content may give (the content checker's bound), so the
// copy each throw makes of it reuses this crystal's storage from the first throw on.
constexpr size_t kHeightCurveRoom = 64;
}  // namespace

void DropCrystal::Awake() {
  if (_body == nullptr) _body = GetComponent<Engine::Rigidbody>();
  if (_collider == nullptr) _collider = GetComponent<Engine::Collider>();
  if (_trail == nullptr) _trail = GetComponent<Engine::Trail>();
  _yCurve.SetKeys(std::vector<Engine::FloatCurve::Key>(kHeightCurveRoom));
}

void DropCrystal::Update() {
  GetTransform().Rotate(Engine::kVec3Up, _rotationSpeed * GetTime().DeltaTime(),
                        Engine::Space::World);
}

void DropCrystal::Init(Engine::Vec3 position, float duration, const Engine::FloatCurve& yCurve) {
  GetGameObject().SetLayer(_defaultLayer);
  if (_collider != nullptr) _collider->SetTrigger(false);
  Engine::Transform& transform = GetTransform();
  transform.SetPosition(position);
  Engine::Random& random = GetRandom();
  transform.SetRotation(Engine::Math::AngleAxis(random.Range(0.0f, 360.0f), Engine::kVec3Up));
  transform.SetLocalScale(Engine::kVec3Zero);
  if (_trail != nullptr) _trail->Clear();
  EnableParticles();

  // A second Init before landing starts over rather than letting two throws fight over the
  // crystal.
  StopRoutine(_throwing);

  // Copy assignment reuses the storage of the previous throw's keys.
  _yCurve = yCurve;
  const float raise = random.Range(_minHeightModifier, _maxHeightModifier);
  if (_yCurve.Length() > kApexKey) {
    Engine::FloatCurve::Key apex = _yCurve.Keys()[kApexKey];
    apex.Value += raise;
    _yCurve.MoveKey(kApexKey, apex);
  } else {
    Engine::Log::Error("drop crystal '" + GetGameObject().Name() + "': the height curve has " +
                       std::to_string(_yCurve.Length()) +
                       " key(s) but needs at least two, the second being the apex; it flies "
                       "without the apex raise");
  }
  const float x = random.Range(-1.0f, 1.0f);
  const float z = random.Range(-1.0f, 1.0f);
  const Engine::Vec3 direction = Engine::Math::Normalized({x, 0.0f, z});
  const float distance = random.Range(_minRadius, _maxRadius);
  const Engine::Vec3 start = transform.Position();
  const Engine::Vec3 end = start + direction * distance;
  _previousPosition = start;
  _throwing = StartRoutine(Throwing(duration, start, end));
}

Engine::Routine DropCrystal::Throwing(float duration, Engine::Vec3 start, Engine::Vec3 end) {
  float t = 0.0f;
  while (t < 1.0f) {
    float advance = GetTime().FixedDeltaTime() / duration;
    // A zero, negative or broken duration lands the crystal at the next step instead of leaving
    // t at NaN or infinity.
    if (!std::isfinite(advance) || advance <= 0.0f) advance = 1.0f;
    t += advance;
    PlaceFor(t, start, end);
    const float size = _sizeCurve.Evaluate(t);
    GetTransform().SetLocalScale({size, size, size});
    co_await Engine::NextPhysicsStep{};
  }
  Land(start, end);
}

void DropCrystal::PlaceFor(float t, Engine::Vec3 start, Engine::Vec3 end) {
  const float c = Engine::Math::Clamp01(t);
  const Engine::Vec3 target{start.x + (end.x - start.x) * c, _yCurve.Evaluate(t),
                            start.z + (end.z - start.z) * c};
  // Relative, so that a push the physics gave the solid crystal since the last step (off a
  // wall) stays in its path.
  Engine::Transform& transform = GetTransform();
  transform.SetPosition(transform.Position() + (target - _previousPosition));
  _previousPosition = target;
}

void DropCrystal::Land(Engine::Vec3 start, Engine::Vec3 end) {
  PlaceFor(1.0f, start, end);
  if (_body != nullptr) _body->SetVelocity(Engine::kVec3Zero);
  if (_collider != nullptr) _collider->SetTrigger(true);
  GetGameObject().SetLayer(_collectingLayer);
}

void DropCrystal::Take() {
  OnTaken();
}

}  // namespace Mazes::Crystals
