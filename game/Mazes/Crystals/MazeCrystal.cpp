#include "game/Mazes/Crystals/MazeCrystal.h"

#include "engine/Core/Random.h"
#include "engine/Core/Time.h"
#include "engine/Core/Transform.h"
#include "engine/Math/MathUtil.h"
#include "engine/Physics/Collider.h"
#include "engine/Tween/Tween.h"

namespace Mazes::Crystals {

namespace {
constexpr float kGrowShare = 0.67f;
constexpr float kSettleShare = 0.33f;
// Just short of a full turn, so the draw never lands on 0 and 360 as two names of one yaw.
constexpr float kMaxYaw = 359.99f;
}  // namespace

void MazeCrystal::Awake() {
  _scale = GetTransform().LocalScale();
  _collider = GetComponent<Engine::Collider>();
  // Its wobble: one sequence of two scale tweens, for as long as the crystal exists.
  Engine::Tween::Reserve(GetScene(), 2, 1);
}

void MazeCrystal::Update() {
  GetTransform().Rotate(Engine::kVec3Up, _rotationSpeed * GetTime().DeltaTime(),
                        Engine::Space::Self);
}

void MazeCrystal::OnDisable() {
  // A crystal taken mid-wobble would otherwise keep being scaled while it waits in the pool.
  _jelly.Kill();
}

void MazeCrystal::SetPoint(Engine::Transform& point) {
  _point = &point;
  Engine::Transform& transform = GetTransform();
  const Engine::Vec3 at = point.Position();
  transform.SetPosition({at.x, kStandingHeight, at.z});
  const float yaw = GetRandom().Range(0.0f, kMaxYaw);
  transform.SetRotation(Engine::Math::AngleAxis(yaw, Engine::kVec3Up));
  transform.SetLocalScale(Engine::kVec3Zero);

  _jelly.Kill();
  _jelly = Engine::Tween::Sequence(GetScene());
  _jelly.Append(Engine::Tween::Scale(transform, _scale * _jellySize, kGrowShare * _jellyDuration));
  _jelly.Append(Engine::Tween::Scale(transform, _scale, kSettleShare * _jellyDuration));

  if (_collider != nullptr) _collider->SetEnabled(true);
  EnableParticles();
}

void MazeCrystal::Take() {
  if (_collider != nullptr) _collider->SetEnabled(false);
  OnTaken();
}

}  // namespace Mazes::Crystals
