/*
 * Checks the visible side of a portal: the material of its parts, the colours of its effects, and
 * the switch from the closed effect to the open one. The rig builds a single portal by hand, with
 * or without a colour manager. Colours and the team's open effect are picked up on the first
 * frame, not during construction, so tests step the scene before looking at them. Opening then
 * stops the closed effect and starts the open effect of the portal's own team, if it has one.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/Core/Scene.h"
#include "engine/Physics/BoxCollider.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/ParticleSystem.h"
#include "game/General/ColorManager.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Mazes/Portals/PortalData.h"

namespace {

using General::Team;
using Mazes::Portals::Portal;

// A fixed frame length, so the tests do not depend on real time.
constexpr float kFrame = 1.0f / 60.0f;

// Red rises and blue falls with the team index, so no two teams match: team 0 gets 0.1 and 1.0,
// team 3 gets 0.4 and 0.4.
Engine::Rgba Tint(int team) {
  return {0.1f * float(team + 1), 0.5f, 1.0f - 0.2f * float(team), 1.0f};
}

// Four distinct colour sets, one per team.
std::array<General::ColorData, General::kTeamCount> TeamColours() {
  std::array<General::ColorData, General::kTeamCount> datas{};
  for (int t = 0; t < General::kTeamCount; ++t) {
    // One tint is used four times with different alphas, 1, 0.5, 0.25 and 0.75. A colour applied
    // to the wrong effect therefore fails the comparison even within the same team.
    General::PortalColors portal(
        std::make_shared<Engine::Material>("Portal " + std::to_string(t), Engine::ShaderKind::Lit,
                                           Tint(t)),
        Engine::ColorGradient::Constant(Tint(t).WithAlpha(0.5f)), Tint(t).WithAlpha(0.25f),
        Tint(t).WithAlpha(0.75f));
    datas[size_t(t)] = General::ColorData(General::StickmanColors{}, std::move(portal));
  }
  return datas;
}

// A looping effect that plays from the moment it is switched on, as the authored ones do.
Engine::ParticleSystem& Effect(Engine::Scene& scene, Engine::GameObject& parent,
                               const std::string& name, bool active) {
  Engine::GameObject& go = scene.CreateObject(name, &parent.GetTransform());
  auto& effect = go.AddComponent<Engine::ParticleSystem>();
  Engine::ParticleSystem::Settings s;
  s.Looping = true;
  s.PlayOnEnable = true;
  effect.SetSettings(s);
  // Comes after the settings, so that play-on-enable is already in force when the object is
  // switched on later.
  go.SetActive(active);
  return effect;
}

// One portal with two coloured parts, the zone, dust and glow effects, a closed effect and an
// open effect per team (switched off), in a scene with or without a colour manager.
struct LookRig {
  Engine::Scene Scene;
  General::ColorManager* Colors = nullptr;
  // Shared by all parts, and compared by pointer later to tell whether a part was recoloured.
  Engine::MaterialPtr Authored = std::make_shared<Engine::Material>("Authored");
  Portal* portal = nullptr;
  Mazes::Portals::PortalData* Data = nullptr;
  std::vector<Engine::MeshRenderer*> Parts;
  Engine::ParticleSystem* Zone = nullptr;
  Engine::ParticleSystem* Dust = nullptr;
  Engine::ParticleSystem* Glow = nullptr;
  Engine::ParticleSystem* Closed = nullptr;
  // Indexed by team index, in the same order as the colour sets.
  std::array<Engine::ParticleSystem*, General::kTeamCount> Open{};

  explicit LookRig(Team team, bool withColours = true) {
    Scene.BeginConstruction();
    // Without the manager the pointer stays null, so a test that passes false must not read
    // colours through it.
    if (withColours) {
      Colors = &Scene.CreateObject("Colors").AddComponent<General::ColorManager>();
      Colors->SetDatas(TeamColours());
    }
    Engine::GameObject& p = Scene.CreateObject("Portal");
    Data = &p.AddComponent<Mazes::Portals::PortalData>();
    Data->SetTeam(team);
    portal = &p.AddComponent<Portal>();
    portal->SetData(Data);
    auto& passing = p.AddComponent<Engine::BoxCollider>();
    passing.SetTrigger(true);
    // The trigger starts disabled, matching a closed portal.
    passing.SetEnabled(false);
    portal->SetTrigger(&passing);
    for (const char* name : {"Post", "Lintel"}) {
      auto& part = Scene.CreateObject(name, &p.GetTransform()).AddComponent<Engine::MeshRenderer>();
      part.SetSharedMaterial(Authored);
      Parts.push_back(&part);
    }
    Zone = &Effect(Scene, p, "MagicZone", true);
    Dust = &Effect(Scene, p, "Dust", true);
    Glow = &Effect(Scene, p, "Glow", true);
    Closed = &Effect(Scene, p, "Closed", true);
    for (int t = 0; t < General::kTeamCount; ++t)
      Open[size_t(t)] = &Effect(Scene, p, "Open " + std::to_string(t), false);
    Mazes::Portals::PortalAppearance& look = portal->Appearance();
    look.SetColorParts({Parts.begin(), Parts.end()});
    look.SetMagicZone(Zone);
    look.SetDust(Dust);
    look.SetGlow(Glow);
    look.SetActiveEffects(Open);
    portal->EffectController().SetInactiveEffect(Closed);
    Scene.EndConstruction();
    // Two payments of 1 are what it takes to reach zero, and the paid case below depends on that.
    portal->SetCost(2);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) Scene.Frame(kFrame);
  }
  int OpenEffectsPlaying() const {
    int playing = 0;
    // Counts an effect when its object is switched on and it is also playing. The conditional
    // applies to the whole and-expression, so each effect adds 0 or 1.
    for (auto* e : Open) playing += e->GetGameObject().ActiveSelf() && e->IsPlaying() ? 1 : 0;
    return playing;
  }
};

TEST(PortalLook, TakesItsTeamsColoursAndOpenEffectOnItsFirstFrame) {
  // The player and two bot teams are tried, so a look fixed to one team's colours would fail.
  for (Team team : {Team::PlayerTeam, Team::Team3, Team::Team4}) {
    const int t = General::TeamIndex(team);
    SCOPED_TRACE("team " + std::to_string(t));
    LookRig rig(team);
    EXPECT_EQ(rig.Parts[0]->SharedMaterial(), rig.Authored)
        << "nothing changes before the first frame";
    rig.Step();
    const General::PortalColors& own = rig.Colors->GetPortalColors(team);
    // Materials are compared by pointer, so the parts must use the colour set's own material and
    // not a copy.
    for (auto* part : rig.Parts) EXPECT_EQ(part->SharedMaterial(), own.Portal());
    // The gradient is constant, so one sample in the middle is enough to compare it.
    EXPECT_EQ(rig.Zone->ColorOverLifetime().Evaluate(0.5f), own.PortalOpenZone().Evaluate(0.5f));
    EXPECT_TRUE(rig.Zone->GetSettings().UseColorOverLifetime);
    EXPECT_EQ(rig.Dust->StartColor(), own.Dust());
    EXPECT_EQ(rig.Glow->StartColor(), own.Glow());
    // The open effect is already chosen while the portal is closed, but it must not play yet.
    EXPECT_EQ(rig.portal->EffectController().ActiveEffect(), rig.Open[size_t(t)]);
    EXPECT_EQ(rig.OpenEffectsPlaying(), 0) << "closed portals show no open effect";
    EXPECT_TRUE(rig.Closed->IsPlaying());
  }
}

TEST(PortalLook, ATeamValueOutsideTheFourPicksNoOpenEffect) {
  LookRig rig(static_cast<Team>(7));
  // Tests both edges just outside the valid range of 0 to 3, -1 and 4, while the rig's own team
  // value of 7 lies further out.
  EXPECT_EQ(rig.portal->Appearance().GetActiveEffect(static_cast<Team>(-1)), nullptr);
  EXPECT_EQ(rig.portal->Appearance().GetActiveEffect(static_cast<Team>(General::kTeamCount)),
            nullptr);
  rig.Step();
  EXPECT_EQ(rig.portal->EffectController().ActiveEffect(), nullptr);
  // Opening has to work with no open effect selected, which is the state the line above confirms.
  rig.portal->ForceActivate();
  EXPECT_TRUE(rig.portal->IsOpen());
  EXPECT_FALSE(rig.Closed->IsPlaying()) << "the closed effect still gives way";
  EXPECT_EQ(rig.OpenEffectsPlaying(), 0) << "no other team's effect stands in";
}

TEST(PortalLook, WithoutAColourManagerThePartsKeepTheirAuthoredLook) {
  LookRig rig(Team::Team2, false);
  rig.Step();
  for (auto* part : rig.Parts) EXPECT_EQ(part->SharedMaterial(), rig.Authored);
  rig.portal->ForceActivate();
  // Exactly one effect plays, so the team's choice is made even when there are no colours to
  // apply.
  EXPECT_EQ(rig.OpenEffectsPlaying(), 1) << "the open effect does not depend on the colours";
}

TEST(PortalLook, OpeningSwapsTheClosedEffectForItsOwnTeamsOpenEffectOnce) {
  struct Case {
    std::string How;
    bool BeforeFirstFrame;
  };
  const Case cases[] = {
      {"paid", false}, {"forced open", false}, {"forced before its first frame", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.How);
    LookRig rig(Team::Team2);
    int activated = 0;
    // Subscribed before any opening, because one of the cases forces the portal open straight
    // after this.
    rig.portal->Activated.SubscribeFn([&] { ++activated; });
    if (c.BeforeFirstFrame) rig.portal->ForceActivate();
    rig.Step();
    if (c.How == "paid") {
      // Two payments bring the cost from 2 to 0, but the portal opens only with UpdateCost, which
      // reports an arrival and finds nothing left to pay.
      rig.Data->ChangeCost(1);
      rig.Data->ChangeCost(1);
      rig.Data->UpdateCost();
    } else if (!c.BeforeFirstFrame) {
      rig.portal->ForceActivate();
    }
    ASSERT_TRUE(rig.portal->IsOpen());
    EXPECT_EQ(activated, 1);
    EXPECT_FALSE(rig.Closed->IsPlaying());
    // Index 1 belongs to Team2, the team this rig was built with.
    EXPECT_TRUE(rig.Open[1]->GetGameObject().ActiveSelf());
    EXPECT_EQ(rig.OpenEffectsPlaying(), 1) << "only the portal's own team's effect";
    // A second forced opening of an open portal raises no second Activated.
    rig.portal->ForceActivate();
    // Extra frames show that the looping effect keeps playing and that no late event follows.
    rig.Step(3);
    EXPECT_EQ(activated, 1);
    EXPECT_TRUE(rig.Open[1]->IsPlaying());
  }
}

}  // namespace
