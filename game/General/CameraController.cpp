/*
 * Moves the camera by three writers that take turns: Update while the component is enabled, the
 * tweens started by MoveToPlayer, and the flight started by OnGameFinished. MoveToPlayer disables
 * the component so that Update does not overwrite the swing, and the swing's completion enables it
 * again. Both follow and swing aim at Target(), which is computed afresh on each call. Once
 * `_finished` is set, MoveToPlayer and swing completions no longer act, which leaves the camera to
 * the flight.
 */
#include "game/General/CameraController.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/Math/MathUtil.h"
#include "engine/Tween/Tween.h"
#include "game/General/Finish.h"
#include "game/General/LevelConditionController.h"
#include "game/Participants/Player/Player.h"

namespace General {

namespace {
// NaN fails the comparison by itself; the finite check is there for infinity. So 3 stays 3, while
// -2, NaN and infinity all become 0.
float Duration(float seconds) {
  return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}
}  // namespace

void CameraController::SetReplacingDuration(float seconds) {
  _replacingDuration = Duration(seconds);
}
void CameraController::SetFinishMovingDuration(float seconds) {
  _finishMovingDuration = Duration(seconds);
}

// Reserving up front lets eight swings be held without the vector growing.
void CameraController::Start() {
  _swings.reserve(kSwingSlots);
  if (_level) _level->Finished.Subscribe(this, &CameraController::OnGameFinished);
}

// Unsubscribe comes first because it reaches the previous player through `_player`; after the
// Reset a second Init could no longer remove the old handlers.
void CameraController::Init(Participants::Player::Player& player) {
  Unsubscribe();
  _player.Reset(&player);
  player.Respawned.Subscribe(this, &CameraController::OnPlayerRespawned);
  player.Warped.Subscribe(this, &CameraController::OnPlayerWarped);
  _subscribed = true;
  GetTransform().SetPosition(Target());
  SetEnabled(true);
}

// Without a live player this is the camera's own position, so callers need no null check of their
// own.
Engine::Vec3 CameraController::Target() const {
  Participants::Player::Player* player = _player.Get();
  return player ? player->GetTransform().Position() + _offset : GetTransform().Position();
}

void CameraController::Update() {
  if (_player) GetTransform().SetPosition(Target());
}

void CameraController::OnPlayerWarped(Participants::Participant&) {
  MoveToPlayer();
}
void CameraController::OnPlayerRespawned() {
  MoveToPlayer();
}

void CameraController::MoveToPlayer() {
  if (_finished) return;
  SetEnabled(false);
  const Engine::Vec3 start = GetTransform().Position();
  // Ended swings are dropped before the search below, since their entries would otherwise go on
  // occupying slots.
  std::erase_if(_swings, [](const Swing& swing) { return !swing.Tween.IsActive(); });
  // The swing's start lives in a slot no running swing holds, so the update captures only
  // `this` and an index and fits the callback's own storage (a swing in play allocates nothing).
  size_t slot = 0;
  // Finds the lowest free slot: with swings running in 0 and 2 it stops at 1, and with all eight
  // taken it ends at kSwingSlots.
  while (slot < kSwingSlots && std::any_of(_swings.begin(), _swings.end(),
                                           [slot](const Swing& s) { return s.Slot == slot; }))
    ++slot;
  std::function<void(float)> update;
  if (slot < kSwingSlots) {
    _swingStarts[slot] = start;
    update = [this, slot](float t) { SwingTo(_swingStarts[slot], t); };
  } else {
    // Every slot is still being read by a running swing, so this one carries its start in the
    // closure.
    update = [this, start](float t) { SwingTo(start, t); };
  }
  _followingTween =
      Engine::Tween::Float(GetScene(), 0.0f, 1.0f, _replacingDuration, std::move(update))
          .OnComplete([this] {
            if (!_finished) SetEnabled(true);
          })
          .SetLink(GetGameObject());
  _swings.push_back({_followingTween, slot});
}

void CameraController::SwingTo(Engine::Vec3 start, float t) {
  // The end is read on every update: the player may already be running from its new point.
  const Engine::Vec3 end = Target();
  // The last update takes the end itself, so the swing finishes exactly on the target and
  // following resumes without a jump.
  GetTransform().SetPosition(t >= 1.0f ? end : Engine::Math::Slerp(start, end, t));
}

// The flag is set before the tweens are killed, so a completion arriving from then on cannot
// enable following. The start pose is read after the kills, so the flight begins wherever a swing
// left the camera. Without a finish or camera point the camera stays there.
void CameraController::OnGameFinished(bool, int) {
  _finished = true;
  SetEnabled(false);
  Unsubscribe();
  for (const Swing& swing : _swings) swing.Tween.Kill(false);
  _swings.clear();
  _followingTween.Kill(false);
  if (!_finish || !_finish->CameraPoint()) return;
  const Engine::Vec3 startPosition = GetTransform().Position();
  const Engine::Quat startRotation = GetTransform().Rotation();
  const Engine::Transform* target = _finish->CameraPoint();
  Engine::Tween::Float(GetScene(), 0.0f, 1.0f, _finishMovingDuration,
                       [this, startPosition, startRotation, target](float t) {
                         // The end pose is read on every update, so the flight still lands
                         // correctly if the point moves; the point must exist until the flight is
                         // over.
                         const Engine::Vec3 endPosition = target->Position();
                         const Engine::Quat endRotation = target->Rotation();
                         if (t >= 1.0f) {
                           GetTransform().SetPositionAndRotation(endPosition, endRotation);
                           return;
                         }
                         GetTransform().SetPositionAndRotation(
                             Engine::Math::Slerp(startPosition, endPosition, t),
                             Engine::Math::Slerp(startRotation, endRotation, t));
                       })
      .SetLink(GetGameObject());
}

// Clearing the flag makes repeated calls harmless, such as OnDestroy after the finish. A destroyed
// player needs no unsubscribing, as its events went with it.
void CameraController::Unsubscribe() {
  if (!_subscribed) return;
  _subscribed = false;
  if (Participants::Player::Player* player = _player.Get()) {
    player->Respawned.Unsubscribe(this, &CameraController::OnPlayerRespawned);
    player->Warped.Unsubscribe(this, &CameraController::OnPlayerWarped);
  }
}

void CameraController::OnDestroy() {
  Unsubscribe();
}

}  // namespace General
