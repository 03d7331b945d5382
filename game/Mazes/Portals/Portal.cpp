#include "game/Mazes/Portals/Portal.h"

#include "engine/Core/Log.h"
#include "engine/Physics/Collider.h"
#include "game/General/SoundCues.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/Portals/IPointHolder.h"
#include "game/Mazes/Portals/PortalData.h"
#include "game/Participants/Participant.h"

namespace Mazes::Portals {

General::Team Portal::Team() const {
  return _data->Team();
}
bool Portal::IsOpen() const {
  return !_isDisabled && _trigger && _trigger->Enabled();
}
int32_t Portal::CurrentCost() const {
  return _data->Cost();
}
Engine::Vec3 Portal::PayPosition() const {
  return _payPoint->Position();
}

void Portal::SetCost(int32_t value) {
  _data->SetCost(value);
}

void Portal::ForceActivate() {
  if (_isDisabled) return;
  if (!_started) _forcedBeforeStart = true;
  _data->ForceActive();
}

void Portal::Start() {
  _started = true;
  // A forced opening before the first frame raised its change before anyone listened; it must
  // still open the portal, once. A cost merely set to 0 keeps the portal closed.
  if (!_forcedBeforeStart) _data->CostChanged.Subscribe(this, &Portal::OnCostChanged);
  _appearance.Init(GetScene(), Team());
  _effectController.Init(_appearance.GetActiveEffect(Team()));
  if (_forcedBeforeStart) Activate();
}

void Portal::OnCostChanged() {
  if (_data->Cost() > 0) return;
  _data->CostChanged.Unsubscribe(this, &Portal::OnCostChanged);
  Activate();
}

void Portal::Activate() {
  if (_isDisabled) return;
  if (_trigger) _trigger->SetEnabled(true);
  General::SoundCues::PlayFor(GetScene(), General::SoundCue::PortalOpen, Team());
  Activated.Raise();
}

void Portal::OnTriggerEnter(Engine::Collider& other) {
  if (_isDisabled || !_trigger || !_trigger->IsActiveAndEnabled()) return;
  auto* participant = other.GetGameObject().GetComponent<Participants::Participant>();
  if (participant && participant->Team() == Team()) WarpParticipant(*participant);
}

void Portal::WarpParticipant(Participants::Participant& participant) {
  if (!_pointHolder) {
    // A portal nobody linked cannot send anyone anywhere; better to stay open than to lose the
    // participant.
    Engine::Log::Error("portal '" + GetGameObject().Name() + "' has no landing points");
    return;
  }
  const Engine::Vec3 position = _pointHolder->GetPoint(participant);
  participant.WarpTo(position);
  Deactivate();
  if (_nextMaze) _nextMaze->AddNewParticipant(participant);
}

void Portal::Deactivate() {
  if (_isDisabled) return;
  _isDisabled = true;
  if (_trigger) _trigger->SetEnabled(false);
  Deactivated.Raise(*this);
}

}  // namespace Mazes::Portals
