#pragma once
// The label over a portal with the crystals still missing. It follows arrivals, not departures,
// so it runs behind the cost by the crystals in flight; once an arrival finds the cost at 0 the
// label hides.
#include <cstdint>

#include "engine/Core/Component.h"

namespace Engine {
class Text;
}

namespace Mazes::Portals {

class PortalData;

class PortalCostDisplayer final : public Engine::Component {
 public:
  // Authoring.
  void SetDisplay(Engine::Text* display) { _display = display; }
  void SetData(PortalData* data) { _data = data; }

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void OnCostChanged();
  void ShowCost();
  void SetValue(int32_t amount);

  Engine::Text* _display = nullptr;
  PortalData* _data = nullptr;
};

}  // namespace Mazes::Portals
