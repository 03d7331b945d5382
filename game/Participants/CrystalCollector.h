#pragma once
// How many crystals a participant carries, and what its collecting volume does with what it
// touches: a crystal is counted and taken; its own portal's pay point starts a payment of what it
// carries, up to the portal's remaining cost, over kPayDuration seconds; leaving any pay point
// stops a payment. The count here is the one that pays; the stacks only show it.
//
// The collector sits on the object of the participant's collecting trigger volume. Which layers
// reach that volume (landed crystals and pay points, never a flying drop crystal) is the layer
// matrix's business; the collector itself tests no layers.
#include <cstdint>

#include "engine/Core/Component.h"
#include "engine/Core/Event.h"
#include "game/General/Team.h"

namespace Engine {
class Transform;
}
namespace Mazes::Portals {
class Portal;
}

namespace Participants {

class CrystalDropper;
class CrystalStacksController;

class CrystalCollector final : public Engine::Component {
 public:
  static constexpr float kPayDuration = 0.5f;

  // After every change of the count, with the new count; also when a removal finds it at 0. On a
  // pick-up it comes before the crystal's Taken.
  Engine::Event<int32_t> CountChanged;

  // Never below 0, no upper limit.
  int32_t Count() const { return _count; }
  General::Team Team() const { return _team; }
  // The participant's portal in its current maze; null before the first maze.
  Mazes::Portals::Portal* Portal() const { return _portal; }

  // Set by the participant: its team on Init, its portal on every maze it enters.
  void SetTeam(General::Team team) { _team = team; }
  void SetPortal(Mazes::Portals::Portal* portal) { _portal = portal; }

  // Every crystal on the back goes back to its pool, then the count is 0 (CountChanged(0)).
  void ResetCount();
  // One crystal thrown out: the count and the top of the back go down by one.
  void RemoveCrystal();

  // Authoring.
  void SetDropper(CrystalDropper* dropper) { _dropper = dropper; }
  void SetStacksController(CrystalStacksController* stacks) { _stacksController = stacks; }

  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(Engine::Collider& other) override;
  void OnTriggerExit(Engine::Collider& other) override;

 private:
  void Remove();
  void AddCrystal(Engine::Transform& from);
  void OnDropping(float percent);

  CrystalDropper* _dropper = nullptr;
  CrystalStacksController* _stacksController = nullptr;
  General::Team _team = General::Team::PlayerTeam;
  Mazes::Portals::Portal* _portal = nullptr;
  int32_t _count = 0;
};

}  // namespace Participants
