#pragma once
// Confetti over a won level: once the camera has flown to the finish, every effect bursts in
// turn, in one random order drawn from the level's generator, `_interval` seconds apart, with one
// more `_interval` between passes, until the scene is reloaded. A lost level stays quiet.
//
// Callbacks: OnEnable subscribes to the level's Finished, OnDisable unsubscribes; Finished
// (after the camera's handler when the camera subscribed first) starts the routine on a win.
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Core/GameObject.h"
#include "engine/Core/Routine.h"

namespace Engine {
class ParticleSystem;
}

namespace General {

class CameraController;
class LevelConditionController;

class ConfettiController final : public Engine::Component {
 public:
  // Indices into the authored list in the order they burst; empty until the first pass.
  const std::vector<int>& Order() const { return _order; }

  // Authoring. [Limits: interval seconds >= 0; NaN and negatives are taken as 0]
  void SetInterval(float seconds);
  void SetConfetti(std::vector<Engine::ParticleSystem*> confetti) {
    _confetti = std::move(confetti);
  }
  void SetCamera(CameraController* camera) { _camera = camera; }
  void SetLevel(LevelConditionController* level) { _level.Reset(level); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnGameFinished(bool hasWin, int place);
  Engine::Routine ConfettiRoutine();

  float _interval = 0.3f;
  std::vector<Engine::ParticleSystem*> _confetti;
  CameraController* _camera = nullptr;
  Engine::WeakRef<LevelConditionController> _level;
  std::vector<int> _order;
};

}  // namespace General
