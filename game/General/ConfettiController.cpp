/*
 * Waits out the camera's flight after a win, shuffles the effects once, then plays them in that
 * order in an endless loop. The wait length is read from the camera controller and is zero without
 * one.
 */
#include "game/General/ConfettiController.h"

#include <cmath>

#include "engine/Core/Random.h"
#include "engine/Render/ParticleSystem.h"
#include "game/General/CameraController.h"
#include "game/General/LevelConditionController.h"

namespace General {

void ConfettiController::SetInterval(float seconds) {
  _interval = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

void ConfettiController::OnEnable() {
  if (_level) _level->Finished.Subscribe(this, &ConfettiController::OnGameFinished);
}

void ConfettiController::OnDisable() {
  if (_level) _level->Finished.Unsubscribe(this, &ConfettiController::OnGameFinished);
}

void ConfettiController::OnGameFinished(bool hasWin, int) {
  if (hasWin) StartRoutine(ConfettiRoutine());
}

Engine::Routine ConfettiController::ConfettiRoutine() {
  co_await Engine::Seconds{_camera ? _camera->FinishMovingDuration() : 0.0f};

  std::vector<int> remaining;
  remaining.reserve(_confetti.size());
  for (size_t i = 0; i < _confetti.size(); ++i) remaining.push_back(int(i));
  _order.clear();
  _order.reserve(_confetti.size());
  while (!remaining.empty()) {
    // Draws without replacement, so each index appears once: for three effects, picks 1, 0, 0 take
    // 1 from {0,1,2}, 0 from {0,2}, then 2, giving the order 1, 0, 2.
    const int pick = GetRandom().Range(0, int(remaining.size()));
    _order.push_back(remaining[size_t(pick)]);
    remaining.erase(remaining.begin() + pick);
  }

  const Engine::Seconds interval{_interval};
  for (;;) {
    for (int index : _order) {
      if (Engine::ParticleSystem* effect = _confetti[size_t(index)]) effect->Play();
      co_await interval;
    }
    // With no effects the inner loop never suspends, so this wait is what keeps the outer loop
    // from spinning forever.
    co_await interval;
  }
}

}  // namespace General
