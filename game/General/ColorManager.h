#pragma once
#include <array>

#include "engine/Core/Component.h"
#include "engine/Core/Scene.h"
#include "game/General/ColorData.h"
#include "game/General/Team.h"

namespace General {

// The team colours, indexed by Team value. Made at scene build (content's GameScene::Build) with
// the content's colours; users reach it through their scene (Of), never another scene's.
class ColorManager final : public Engine::Component {
 public:
  // The scene's colour manager from its creation until it is destroyed (a reload makes a new
  // one); null before, after, or in a scene without one.
  static ColorManager* Of(const Engine::Scene& scene) {
    return Engine::SceneInstance<ColorManager>::Of(scene);
  }

  const StickmanColors& GetStickmanColors(Team team) const { return Data(team).StickmanColors(); }
  const PortalColors& GetPortalColors(Team team) const { return Data(team).PortalColors(); }

  // Authoring.
  void SetDatas(std::array<ColorData, kTeamCount> datas) { _datas = std::move(datas); }

  void Awake() override { GetScene().System<Engine::SceneInstance<ColorManager>>().Enter(*this); }
  void OnDestroy() override {
    GetScene().System<Engine::SceneInstance<ColorManager>>().Leave(*this);
  }

 private:
  // Team values outside the four fall back to the player's set rather than read past the array.
  const ColorData& Data(Team team) const {
    const int i = TeamIndex(team);
    return _datas[size_t(i >= 0 && i < kTeamCount ? i : 0)];
  }

  std::array<ColorData, kTeamCount> _datas{};
};

}  // namespace General
