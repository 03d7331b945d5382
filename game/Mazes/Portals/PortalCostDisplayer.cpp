/*
 * Writes the portal's remaining cost into a text label on the first frame and again on each
 * CostChanged, the subscription lasting while the component is enabled.
 */
#include "game/Mazes/Portals/PortalCostDisplayer.h"

#include <string>

#include "engine/UI/Text.h"
#include "game/Mazes/Portals/PortalData.h"

namespace Mazes::Portals {

void PortalCostDisplayer::OnEnable() {
  if (_data) _data->CostChanged.Subscribe(this, &PortalCostDisplayer::OnCostChanged);
}

void PortalCostDisplayer::OnDisable() {
  if (_data) _data->CostChanged.Unsubscribe(this, &PortalCostDisplayer::OnCostChanged);
}

// Goes through ShowCost alone, so a portal starting at cost 0 reads "0" until a CostChanged lets
// SetValue hide the label.
void PortalCostDisplayer::Start() {
  ShowCost();
}

void PortalCostDisplayer::OnCostChanged() {
  ShowCost();
  SetValue(_data ? _data->Cost() : 0);
}

void PortalCostDisplayer::ShowCost() {
  // Costs are short numbers, so the text stays within the string's own buffer: no allocation.
  if (_display && _data) _display->SetText(std::to_string(_data->Cost()));
}

void PortalCostDisplayer::SetValue(int32_t amount) {
  if (_display == nullptr) return;
  if (amount == 0) {
    _display->SetEnabled(false);
    return;
  }
  _display->SetText(std::to_string(amount));
}

}  // namespace Mazes::Portals
