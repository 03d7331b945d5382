/*
 * Passes payments on to the portal data and learns from that data's CostChanged event, not from
 * the payment calls, when to shut the zone.
 */
#include "game/Mazes/Portals/PortalActivator.h"

#include "engine/Physics/Collider.h"
#include "engine/Render/ParticleSystem.h"
#include "game/Mazes/Portals/PortalData.h"

namespace Mazes::Portals {

General::Team PortalActivator::Team() const {
  return _data ? _data->Team() : General::Team::PlayerTeam;
}

int32_t PortalActivator::Cost() const {
  return _data ? _data->Cost() : 0;
}

Engine::Transform& PortalActivator::TakePoint() const {
  return _takeCrystalPoint ? *_takeCrystalPoint : GetTransform();
}

void PortalActivator::OnEnable() {
  if (_data) _data->CostChanged.Subscribe(this, &PortalActivator::OnCostChanged);
}

// Pairs with OnEnable, so switching the component off and on leaves one subscription.
void PortalActivator::OnDisable() {
  if (_data) _data->CostChanged.Unsubscribe(this, &PortalActivator::OnCostChanged);
}

void PortalActivator::TakePrePayment() {
  if (_data) _data->ChangeCost(1);
}

void PortalActivator::TakePayment() {
  if (_data) _data->UpdateCost();
}

void PortalActivator::OnCostChanged() {
  // At cost 2 with two crystals in flight, the first landing already finds 0 and shuts the zone.
  if (Cost() > 0) return;
  if (_effect) _effect->Stop();
  if (_trigger) _trigger->SetEnabled(false);
}

}  // namespace Mazes::Portals
