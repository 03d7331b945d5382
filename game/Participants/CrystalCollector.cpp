/*
 * Turns trigger contacts into changes of one count and keeps the stacks in step with it. A pick-up
 * raises the count and then sends a crystal to the back; in a payment the stacks lead, and their
 * Spawned event takes one off the count for each departing crystal. A drop arrives through
 * Dropping and leaves as a Drop call, which comes back to RemoveCrystal once per thrown crystal.
 */
#include "game/Participants/CrystalCollector.h"

#include <algorithm>

#include "engine/Math/MathUtil.h"
#include "engine/Physics/Collider.h"
#include "game/General/SoundCues.h"
#include "game/Mazes/Crystals/Crystal.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Mazes/Portals/PortalActivator.h"
#include "game/Participants/CrystalDropper.h"
#include "game/Participants/CrystalStacksController.h"

namespace Participants {

void CrystalCollector::OnEnable() {
  // Remove, not RemoveCrystal: a payment pops its own crystal, so the latter would take two off
  // the back for each one paid.
  if (_stacksController) _stacksController->Spawned.Subscribe(this, &CrystalCollector::Remove);
  if (_dropper) _dropper->Dropping.Subscribe(this, &CrystalCollector::OnDropping);
}

void CrystalCollector::OnDisable() {
  if (_stacksController) _stacksController->Spawned.Unsubscribe(this, &CrystalCollector::Remove);
  if (_dropper) _dropper->Dropping.Unsubscribe(this, &CrystalCollector::OnDropping);
}

void CrystalCollector::OnTriggerEnter(Engine::Collider& other) {
  Engine::GameObject& object = other.GetGameObject();
  if (auto* crystal = object.GetComponent<Mazes::Crystals::Crystal>()) {
    // Runs before Take, so the flight to the back starts from the crystal's pose before Take can
    // change it.
    AddCrystal(crystal->GetTransform());
    crystal->Take();
    return;
  }
  auto* activator = object.GetComponent<Mazes::Portals::PortalActivator>();
  if (activator == nullptr || activator->Team() != _team || _stacksController == nullptr) return;
  const int32_t cost = _portal ? _portal->CurrentCost() : 0;
  // With 12 carried and a remaining cost of 5 this pays 5; without a portal the cost is 0 and no
  // crystal leaves.
  _stacksController->Pay(*activator, std::min(_count, cost), kPayDuration);
}

void CrystalCollector::OnTriggerExit(Engine::Collider& other) {
  if (other.GetGameObject().GetComponent<Mazes::Portals::PortalActivator>() == nullptr) return;
  if (_stacksController) _stacksController->StopPaying();
}

void CrystalCollector::AddCrystal(Engine::Transform& from) {
  ++_count;
  General::SoundCues::PlayFrom(*this, General::SoundCue::PickUp);
  if (_stacksController) _stacksController->Take(from);
  CountChanged.Raise(_count);
}

void CrystalCollector::Remove() {
  _count = std::max(_count - 1, 0);
  CountChanged.Raise(_count);
}

void CrystalCollector::RemoveCrystal() {
  Remove();
  if (_stacksController) _stacksController->RemoveCrystal();
}

void CrystalCollector::ResetCount() {
  if (_stacksController) _stacksController->ResetStacks();
  _count = 0;
  CountChanged.Raise(0);
}

void CrystalCollector::OnDropping(float percent) {
  if (_stacksController) _stacksController->StopPaying();
  // A share of 0.5 of 7 crystals is 3.5, which rounds to 4.
  if (_dropper) _dropper->Drop(Engine::Math::RoundToInt(float(_count) * percent));
}

}  // namespace Participants
