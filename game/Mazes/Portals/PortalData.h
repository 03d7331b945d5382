#pragma once
#include <cstdint>

#include "engine/Core/Component.h"
#include "engine/Core/Event.h"
#include "game/General/Team.h"

namespace Mazes::Portals {

// A portal's team and the crystals still to be paid. The cost drops when a crystal leaves the
// payer (PreCostChanged) and CostChanged follows when it lands, so displays lag the cost by the
// crystals in flight.
class PortalData final : public Engine::Component {
 public:
  Engine::Event<> PreCostChanged;
  Engine::Event<> CostChanged;

  General::Team Team() const { return _team; }
  int32_t Cost() const { return _cost; }

  // No event: the cost displays read it on their first frame.
  void SetCost(int32_t value) { _cost = value; }
  void ChangeCost(int32_t amount);
  void UpdateCost() { CostChanged.Raise(); }
  void ForceActive();

  void SetTeam(General::Team team) { _team = team; }

 private:
  General::Team _team = General::Team::PlayerTeam;
  int32_t _cost = 0;
};

}  // namespace Mazes::Portals
