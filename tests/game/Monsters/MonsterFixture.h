#pragma once
// A monster built by hand in a scene of its own: body, mover, brain, eyes with the edge sphere,
// and a cone whose material shows the brain's tint. Participants are placed with one call and
// watched at once; walls and edges are one line each. Frames are 0.02 s: one physics step each.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Core/Scene.h"
#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Navigation/NavMeshBuildSettings.h"
#include "engine/Navigation/NavMeshSource.h"
#include "engine/Navigation/NavigationSystem.h"
#include "engine/Physics/BoxCollider.h"
#include "engine/Physics/Rigidbody.h"
#include "engine/Physics/SphereCollider.h"
#include "engine/Render/Material.h"
#include "engine/Render/MeshFilter.h"
#include "engine/Render/MeshRenderer.h"
#include "game/Participants/Monsters/MonsterAi.h"
#include "game/Participants/Monsters/MonsterMovement.h"
#include "game/Participants/Player/Player.h"
#include "game/ViewFields/MonsterVision.h"
#include "game/ViewFields/ViewFieldRenderer.h"
#include "tests/game/SpineFixture.h"

namespace MonstersTest {

using Engine::Vec3;
using Participants::Player::Player;

inline constexpr int kWallLayer = 9;
inline constexpr int kEdgeLayer = 12;
inline constexpr float kEyeHeight = 1.0f;

// Names one of the brain's own state objects: states are compared by identity.
using Participants::Monsters::MonsterAi;
using Participants::Monsters::States::MonsterState;
using MonsterPick = MonsterState& (*)(MonsterAi&);
inline constexpr MonsterPick kWalking = [](MonsterAi& ai) -> MonsterState& {
  return ai.WalkingState();
};
inline constexpr MonsterPick kAttention = [](MonsterAi& ai) -> MonsterState& {
  return ai.AttentionState();
};
inline constexpr MonsterPick kHunting = [](MonsterAi& ai) -> MonsterState& {
  return ai.HuntingState();
};
inline constexpr MonsterPick kToCenter = [](MonsterAi& ai) -> MonsterState& {
  return ai.ToCenterState();
};

struct MonsterRig {
  struct Options {
    float killRange = 5.0f;
    float backRange = 2.5f;
    // With an agent the monster walks on a square floor; without, its mover moves nothing.
    bool withAgent = false;
    float floorSize = 60.0f;
    float lossDelay = 1.5f;
    float findingDuration = 1.0f;
  };

  GameTest::SpineScene s;
  Engine::GameObject* root = nullptr;
  Participants::Monsters::MonsterMovement* movement = nullptr;
  Participants::Monsters::MonsterAi* ai = nullptr;
  ViewFields::MonsterVision* vision = nullptr;
  ViewFields::ViewFieldRenderer* cone = nullptr;
  Engine::NavMeshAgent* agent = nullptr;
  Engine::MaterialPtr walking = Tint("Walking", {1.0f, 1.0f, 0.0f, 1.0f});
  Engine::MaterialPtr attention = Tint("Attention", {1.0f, 0.5f, 0.0f, 1.0f});
  Engine::MaterialPtr hunting = Tint("Hunting", {1.0f, 0.0f, 0.0f, 1.0f});
  Engine::MaterialPtr toCenter = Tint("ToCenter", {0.0f, 1.0f, 0.0f, 1.0f});
  std::unique_ptr<Engine::Template> playerTemplate =
      GameTest::MakeParticipantTemplate<Player>("Player");

  static Engine::MaterialPtr Tint(std::string name, Engine::Rgba color) {
    return std::make_shared<Engine::Material>(std::move(name), Engine::ShaderKind::Transparent,
                                              color);
  }

  MonsterRig() : MonsterRig(Options{}) {}
  explicit MonsterRig(Options o, Vec3 at = {0.0f, 0.0f, 0.0f}) {
    Engine::Scene& scene = s.scene;
    if (o.withAgent) {
      Engine::GameObject& floor = scene.CreateObject("Floor");
      floor.AddComponent<Engine::NavMeshSource>().SetBox({0.0f, -0.05f, 0.0f},
                                                         {o.floorSize, 0.1f, o.floorSize},
                                                         Engine::NavMeshSourceRole::Walkable);
      EXPECT_TRUE(scene.System<Engine::NavigationSystem>().Build(Engine::NavMeshBuildSettings{}));
    }
    scene.BeginConstruction();
    root = &scene.CreateObject("Monster");
    root->GetTransform().SetPosition(at);
    root->AddComponent<Engine::Rigidbody>().SetKinematic(true);
    if (o.withAgent) agent = &root->AddComponent<Engine::NavMeshAgent>();
    movement = &root->AddComponent<Participants::Monsters::MonsterMovement>();
    ai = &root->AddComponent<Participants::Monsters::MonsterAi>();

    Engine::GameObject& coneObject = scene.CreateObject("Cone", &root->GetTransform());
    coneObject.AddComponent<Engine::MeshFilter>();
    coneObject.AddComponent<Engine::MeshRenderer>().SetSharedMaterial(
        Tint("Cone", {1.0f, 1.0f, 1.0f, 0.5f}));
    cone = &coneObject.AddComponent<ViewFields::ViewFieldRenderer>();

    Engine::GameObject& eyes = scene.CreateObject("Vision", &root->GetTransform());
    eyes.GetTransform().SetLocalPosition({0.0f, kEyeHeight, 0.0f});
    eyes.SetLayer(15);
    auto& sphere = eyes.AddComponent<Engine::SphereCollider>();
    sphere.SetTrigger(true);
    vision = &eyes.AddComponent<ViewFields::MonsterVision>();
    ViewFields::ViewFieldSettings view;
    view.BackRange = o.backRange;
    view.ObstacleMask = Engine::LayerSet::Of(kWallLayer);
    vision->SetViewSettings(view);
    vision->SetKillRange(o.killRange);
    vision->SetEyes(&eyes.GetTransform());
    vision->SetCollider(&sphere);
    vision->SetViewFieldRenderer(cone);

    ai->SetMonsterVision(vision);
    ai->SetViewFieldRenderer(cone);
    ai->WalkingState().SetSpeed(2.5f);
    ai->WalkingState().SetRadius(6.0f);
    ai->WalkingState().SetFovMaterial(walking);
    ai->AttentionState().SetSpeed(3.5f);
    ai->AttentionState().SetFovMaterial(attention);
    ai->AttentionState().SetFindingDuration(o.findingDuration);
    ai->HuntingState().SetSpeed(7.5f);
    ai->HuntingState().SetFovMaterial(hunting);
    ai->HuntingState().SetLossDelay(o.lossDelay);
    ai->ToCenterState().SetSpeed(2.5f);
    ai->ToCenterState().SetFovMaterial(toCenter);
    scene.EndConstruction();
    // Components start on their first frame, after that frame's physics steps: one frame now
    // lets every later frame run the vision's check.
    s.Step();
  }

  // A live, mortal participant at `position` (feet on the floor), watched by the monster.
  Player& AddPlayer(Vec3 position) {
    Player& p = s.SpawnParticipant<Player>(*playerTemplate, General::Team::PlayerTeam, position);
    vision->AddTarget(p);
    return p;
  }

  Engine::BoxCollider& Box(Vec3 center, Vec3 size, int layer) {
    Engine::GameObject& go = s.scene.CreateObject("Box");
    go.SetLayer(layer);
    go.GetTransform().SetPosition(center);
    auto& box = go.AddComponent<Engine::BoxCollider>();
    box.SetSize(size);
    return box;
  }

  // Switches sight on. The vision starts in the frame after, once that frame's physics steps are
  // over, so that frame is stepped here: each later frame runs exactly one check.
  void EnableVision() {
    vision->Enable();
    s.Step();
  }

  // The brain's current state is the one `state` picks; a failure names both.
  testing::AssertionResult In(MonsterPick state) const {
    const MonsterState& want = state(*ai);
    if (ai->IsIn(want)) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << (ai->CurrentState() ? ai->CurrentState()->Name() : "no state") << " where "
           << want.Name() << " was expected";
  }
  bool Is(MonsterPick state) const { return ai->IsIn(state(*ai)); }
  Engine::Rgba ConeColor() const { return cone->GetMaterial()->Color(); }
};

}  // namespace MonstersTest
