#pragma once
#include <array>

#include "engine/Core/Component.h"
#include "game/General/ColorData.h"
#include "game/General/Team.h"

namespace General {

// The team colours, indexed by Team value.
class ColorManager final : public Engine::Component {
 public:
  // The manager of the current scene, set on its creation.
  static ColorManager* Instance() { return _instance; }

  const StickmanColors& GetStickmanColors(Team team) const { return Data(team).StickmanColors(); }
  const PortalColors& GetPortalColors(Team team) const { return Data(team).PortalColors(); }

  // Authoring.
  void SetDatas(std::array<ColorData, kTeamCount> datas) { _datas = std::move(datas); }

  void Awake() override { _instance = this; }
  void OnDestroy() override {
    if (_instance == this) _instance = nullptr;
  }

 private:
  // Team values outside the four fall back to the player's set rather than read past the array.
  const ColorData& Data(Team team) const {
    const int i = TeamIndex(team);
    return _datas[size_t(i >= 0 && i < kTeamCount ? i : 0)];
  }

  static inline ColorManager* _instance = nullptr;
  std::array<ColorData, kTeamCount> _datas{};
};

}  // namespace General
