#pragma once
// Builds a portal's frame up part by part as its cost is paid down. On each arrival the number of
// parts due is (1 - cost / start cost) x parts, worked in single precision and truncated, so with
// a start cost of 10 and 5 parts the first part comes at cost 7, not 8. Parts appear in array
// order, `_interval` apart within one build-up; overlapping build-ups share the index, so a part
// is never shown twice. A forced opening (cost 0) shows every part still missing.
#include <cstdint>
#include <vector>

#include "engine/Core/Component.h"
#include "engine/Core/Routine.h"

namespace Mazes::Portals {

class PortalData;
class PortalPart;

class PortalBuilder final : public Engine::Component {
 public:
  // The index of the part that the cost now calls for, -1 for none: -1 whenever the start cost
  // is 0 or there are no parts, at most the last part's index.
  static int32_t TargetIndex(int32_t cost, int32_t startCost, size_t partCount);

  // Index of the last part shown; -1 while none is.
  int32_t Index() const { return _index; }
  int32_t StartCost() const { return _startCost; }

  // Authoring.
  // Seconds of one part's appearance. Default 0.33.
  void SetShowTime(float seconds) { _showTime = seconds; }
  // Seconds between two parts of one build-up. Default 0.2.
  void SetInterval(float seconds) { _interval = seconds; }
  void SetData(PortalData* data) { _data = data; }
  void SetParts(std::vector<PortalPart*> parts) { _parts = std::move(parts); }

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void OnCostChanged();
  Engine::Routine Building(int32_t target);

  float _showTime = 0.33f;
  float _interval = 0.2f;
  PortalData* _data = nullptr;
  std::vector<PortalPart*> _parts;
  int32_t _startCost = 0;
  int32_t _index = -1;
};

}  // namespace Mazes::Portals
