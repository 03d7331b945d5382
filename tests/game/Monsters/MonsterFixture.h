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
    float KillRange = 5.0f;
    float BackRange = 2.5f;
    // With an agent the monster walks on a square floor; without, its mover moves nothing.
    bool WithAgent = false;
    float FloorSize = 60.0f;
    float LossDelay = 1.5f;
    float FindingDuration = 1.0f;
  };

  GameTest::SpineScene S;
  Engine::GameObject* Root = nullptr;
  Participants::Monsters::MonsterMovement* Movement = nullptr;
  Participants::Monsters::MonsterAi* Ai = nullptr;
  ViewFields::MonsterVision* Vision = nullptr;
  ViewFields::ViewFieldRenderer* Cone = nullptr;
  Engine::NavMeshAgent* Agent = nullptr;
  Engine::MaterialPtr Walking = Tint("Walking", {1.0f, 1.0f, 0.0f, 1.0f});
  Engine::MaterialPtr Attention = Tint("Attention", {1.0f, 0.5f, 0.0f, 1.0f});
  Engine::MaterialPtr Hunting = Tint("Hunting", {1.0f, 0.0f, 0.0f, 1.0f});
  Engine::MaterialPtr ToCenter = Tint("ToCenter", {0.0f, 1.0f, 0.0f, 1.0f});
  std::unique_ptr<Engine::Template> PlayerTemplate =
      GameTest::MakeParticipantTemplate<Player>("Player");

  static Engine::MaterialPtr Tint(std::string name, Engine::Rgba color) {
    return std::make_shared<Engine::Material>(std::move(name), Engine::ShaderKind::Transparent,
                                              color);
  }

  MonsterRig() : MonsterRig(Options{}) {}
  explicit MonsterRig(Options o, Vec3 at = {0.0f, 0.0f, 0.0f}) {
    Engine::Scene& scene = S.Scene;
    if (o.WithAgent) {
      Engine::GameObject& floor = scene.CreateObject("Floor");
      floor.AddComponent<Engine::NavMeshSource>().SetBox({0.0f, -0.05f, 0.0f},
                                                         {o.FloorSize, 0.1f, o.FloorSize},
                                                         Engine::NavMeshSourceRole::Walkable);
      EXPECT_TRUE(scene.System<Engine::NavigationSystem>().Build(Engine::NavMeshBuildSettings{}));
    }
    scene.BeginConstruction();
    Root = &scene.CreateObject("Monster");
    Root->GetTransform().SetPosition(at);
    Root->AddComponent<Engine::Rigidbody>().SetKinematic(true);
    if (o.WithAgent) Agent = &Root->AddComponent<Engine::NavMeshAgent>();
    Movement = &Root->AddComponent<Participants::Monsters::MonsterMovement>();
    Ai = &Root->AddComponent<Participants::Monsters::MonsterAi>();

    Engine::GameObject& coneObject = scene.CreateObject("Cone", &Root->GetTransform());
    coneObject.AddComponent<Engine::MeshFilter>();
    coneObject.AddComponent<Engine::MeshRenderer>().SetSharedMaterial(
        Tint("Cone", {1.0f, 1.0f, 1.0f, 0.5f}));
    Cone = &coneObject.AddComponent<ViewFields::ViewFieldRenderer>();

    Engine::GameObject& eyes = scene.CreateObject("Vision", &Root->GetTransform());
    eyes.GetTransform().SetLocalPosition({0.0f, kEyeHeight, 0.0f});
    eyes.SetLayer(15);
    auto& sphere = eyes.AddComponent<Engine::SphereCollider>();
    sphere.SetTrigger(true);
    Vision = &eyes.AddComponent<ViewFields::MonsterVision>();
    ViewFields::ViewFieldSettings view;
    view.BackRange = o.BackRange;
    view.ObstacleMask = Engine::LayerSet::Of(kWallLayer);
    Vision->SetViewSettings(view);
    Vision->SetKillRange(o.KillRange);
    Vision->SetEyes(&eyes.GetTransform());
    Vision->SetCollider(&sphere);
    Vision->SetViewFieldRenderer(Cone);

    Ai->SetMonsterVision(Vision);
    Ai->SetViewFieldRenderer(Cone);
    Ai->WalkingState().SetSpeed(2.5f);
    Ai->WalkingState().SetRadius(6.0f);
    Ai->WalkingState().SetFovMaterial(Walking);
    Ai->AttentionState().SetSpeed(3.5f);
    Ai->AttentionState().SetFovMaterial(Attention);
    Ai->AttentionState().SetFindingDuration(o.FindingDuration);
    Ai->HuntingState().SetSpeed(7.5f);
    Ai->HuntingState().SetFovMaterial(Hunting);
    Ai->HuntingState().SetLossDelay(o.LossDelay);
    Ai->ToCenterState().SetSpeed(2.5f);
    Ai->ToCenterState().SetFovMaterial(ToCenter);
    scene.EndConstruction();
    // Components start on their first frame, after that frame's physics steps: one frame now
    // lets every later frame run the vision's check.
    S.Step();
  }

  // A live, mortal participant at `position` (feet on the floor), watched by the monster.
  Player& AddPlayer(Vec3 position) {
    Player& p = S.SpawnParticipant<Player>(*PlayerTemplate, General::Team::PlayerTeam, position);
    Vision->AddTarget(p);
    return p;
  }

  Engine::BoxCollider& Box(Vec3 center, Vec3 size, int layer) {
    Engine::GameObject& go = S.Scene.CreateObject("Box");
    go.SetLayer(layer);
    go.GetTransform().SetPosition(center);
    auto& box = go.AddComponent<Engine::BoxCollider>();
    box.SetSize(size);
    return box;
  }

  // Switches sight on. The vision starts in the frame after, once that frame's physics steps are
  // over, so that frame is stepped here: each later frame runs exactly one check.
  void EnableVision() {
    Vision->Enable();
    S.Step();
  }

  // The brain's current state is the one `state` picks; a failure names both.
  testing::AssertionResult In(MonsterPick state) const {
    const MonsterState& want = state(*Ai);
    if (Ai->IsIn(want)) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << (Ai->CurrentState() ? Ai->CurrentState()->Name() : "no state") << " where "
           << want.Name() << " was expected";
  }
  bool Is(MonsterPick state) const { return Ai->IsIn(state(*Ai)); }
  Engine::Rgba ConeColor() const { return Cone->GetMaterial()->Color(); }
};

}  // namespace MonstersTest
