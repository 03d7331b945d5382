/*
 * Follows the collector's count with a text and a height, and the participant's death, respawn and
 * finish with visibility. The two paths are independent: a count that arrives while the counter is
 * hidden still sets the text and can move the transform. Heights are measured from the one taken
 * in Start, not from the current one, so repeated changes do not add up.
 */
#include "game/Participants/CrystalDisplayer.h"

#include <string>

#include "engine/Tween/Tween.h"
#include "engine/UI/Image.h"
#include "engine/UI/Text.h"
#include "game/Participants/CrystalCollector.h"
#include "game/Participants/Participant.h"

namespace Participants {

void CrystalDisplayer::OnEnable() {
  // The flag keeps a repeated OnEnable from subscribing twice, and OnDisable from removing what
  // was not added.
  if (_subscribed) return;
  _subscribed = true;
  if (_collector) _collector->CountChanged.Subscribe(this, &CrystalDisplayer::OnCountChanged);
  if (_participant) {
    _participant->Died.Subscribe(this, &CrystalDisplayer::OnDied);
    _participant->Respawned.Subscribe(this, &CrystalDisplayer::OnRespawned);
    _participant->Finished.Subscribe(this, &CrystalDisplayer::OnFinished);
  }
}

void CrystalDisplayer::OnDisable() {
  if (!_subscribed) return;
  _subscribed = false;
  if (_collector) _collector->CountChanged.Unsubscribe(this, &CrystalDisplayer::OnCountChanged);
  if (_participant) {
    _participant->Died.Unsubscribe(this, &CrystalDisplayer::OnDied);
    _participant->Respawned.Unsubscribe(this, &CrystalDisplayer::OnRespawned);
    _participant->Finished.Unsubscribe(this, &CrystalDisplayer::OnFinished);
  }
}

void CrystalDisplayer::Start() {
  _startHeight = GetTransform().LocalPosition().y;
}

void CrystalDisplayer::OnCountChanged(int32_t count) {
  if (_amount) _amount->SetText(std::to_string(count));
  // With the defaults 20 and 10, a count of 23 moves to 30 units above the start height and a
  // count of 20 back to it; pick-ups below 20 start no tween.
  if (count > _minValueForChange)
    MoveTo(_startHeight + _heightStep * float(count - _minValueForChange));
  else if (count == _minValueForChange)
    MoveTo(_startHeight);
}

// The latest count decides the height; an older climb still running would fight it.
void CrystalDisplayer::MoveTo(float height) {
  _moving.Kill();
  _moving = Engine::Tween::LocalMoveY(GetTransform(), height, kMoveDuration);
}

void CrystalDisplayer::OnDied(Participant&) {
  SetShown(false);
}
void CrystalDisplayer::OnRespawned() {
  SetShown(true);
}
void CrystalDisplayer::OnFinished(Participant&) {
  SetShown(false);
}

// Switches the two drawn parts and not this component, so the subscriptions stay and OnRespawned
// can still show them again.
void CrystalDisplayer::SetShown(bool shown) {
  if (_amount) _amount->SetEnabled(shown);
  if (_crystalBack) _crystalBack->SetEnabled(shown);
}

}  // namespace Participants
