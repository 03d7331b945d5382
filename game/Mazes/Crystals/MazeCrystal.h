#pragma once
// The crystal that a maze's crystal field keeps on its crystal points: it grows in with a jelly
// wobble, spins in place and is collectable from the moment it is placed.
#include "engine/Math/Vec.h"
#include "engine/Tween/TweenHandle.h"
#include "game/Mazes/Crystals/Crystal.h"

namespace Engine {
class Collider;
class Transform;
}  // namespace Engine

namespace Mazes::Crystals {

class MazeCrystal final : public Crystal {
 public:
  // Every maze crystal floats at this height, whatever the height of its point (metres).
  static constexpr float kStandingHeight = 1.0f;

  // The crystal point it stands on; null until the first SetPoint.
  Engine::Transform* Point() const { return _point; }

  // Places the crystal on `point` (x and z of the point, kStandingHeight), at a yaw drawn from
  // the engine generator, and grows it in from zero scale. Call right after taking it from the
  // pool.
  void SetPoint(Engine::Transform& point);
  void Take() override;

  // Authoring.
  // Per-axis factor of the template scale at the peak of the wobble. Default (0.9, 1.2, 0.9).
  void SetJellySize(Engine::Vec3 factor) { _jellySize = factor; }
  // Seconds of the whole wobble: 67 % growing to the peak, 33 % settling. Default 1.
  void SetJellyDuration(float seconds) { _jellyDuration = seconds; }
  // Degrees per second about its own vertical axis. Default 10.
  void SetRotationSpeed(float degreesPerSecond) { _rotationSpeed = degreesPerSecond; }

  void Awake() override;
  void Update() override;
  void OnDisable() override;

 private:
  Engine::Vec3 _jellySize{0.9f, 1.2f, 0.9f};
  float _jellyDuration = 1.0f;
  float _rotationSpeed = 10.0f;
  Engine::Vec3 _scale{1.0f};
  Engine::Collider* _collider = nullptr;
  Engine::Transform* _point = nullptr;
  Engine::TweenHandle _jelly;
};

}  // namespace Mazes::Crystals
