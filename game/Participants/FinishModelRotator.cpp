/*
 * Waits for one finish, then turns the model's world rotation from a per-frame routine.
 * _subscribed records whether the handler is still attached, so OnDestroy removes it only if the
 * finish never came.
 */
#include "game/Participants/FinishModelRotator.h"

#include "engine/Core/Time.h"
#include "engine/Core/Transform.h"
#include "engine/Math/MathUtil.h"
#include "game/Participants/Participant.h"

namespace Participants {

void FinishModelRotator::Start() {
  if (!_participant) return;
  _participant->Finished.Subscribe(this, &FinishModelRotator::OnFinished);
  _subscribed = true;
}

void FinishModelRotator::OnDestroy() {
  if (_subscribed && _participant)
    _participant->Finished.Unsubscribe(this, &FinishModelRotator::OnFinished);
  _subscribed = false;
}

void FinishModelRotator::OnFinished(Participant& participant) {
  // Removed before the turn starts, so a second Finished cannot start a rival routine on the same
  // model.
  participant.Finished.Unsubscribe(this, &FinishModelRotator::OnFinished);
  _subscribed = false;
  StartRoutine(Rotating());
}

Engine::Routine FinishModelRotator::Rotating() {
  const Engine::Quat target = Engine::Math::FromEuler(_angles);
  float progress = 0.0f;
  Engine::Transform& model = GetTransform();
  while (progress < 1.0f) {
    // Over 1 s with frames of 0.25 s, a turn of 180 degrees has 180, 135, 67.5 and about 16.9 left
    // after the four passes.
    model.SetRotation(Engine::Math::Slerp(model.Rotation(), target, progress));
    // A duration of zero or less (or NaN) would never advance; such a turn snaps.
    progress = _duration > 0.0f ? progress + GetTime().DeltaTime() / _duration : 1.0f;
    co_await Engine::NextFrame{};
  }
  // The loop ends before a pass at full progress, so the last step onto the target is made here.
  model.SetRotation(target);
}

}  // namespace Participants
