#pragma once
// A small scene for crystals and paying: the shipped crystal templates and pools, the shipped
// layer matrix, racers carrying the shipped crystal parts, and portals with a pay point and a
// frame of parts, stepped at 1/64 s so payment timings fall on whole frames.
#include <memory>
#include <string>
#include <vector>

#include "content/CrystalTemplates.h"
#include "content/GameScene.h"
#include "content/Layers.h"
#include "engine/Core/Scene.h"
#include "engine/Physics/BoxCollider.h"
#include "engine/Physics/CapsuleCollider.h"
#include "engine/Physics/Rigidbody.h"
#include "game/General/StickmanColors.h"
#include "game/Mazes/Crystals/MazeCrystal.h"
#include "game/Mazes/Portals/IBuyable.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Mazes/Portals/PortalActivator.h"
#include "game/Mazes/Portals/PortalBuilder.h"
#include "game/Mazes/Portals/PortalData.h"
#include "game/Mazes/Portals/PortalPart.h"
#include "game/Participants/CrystalCollector.h"
#include "game/Participants/CrystalDropper.h"
#include "game/Participants/CrystalStacksController.h"
#include "game/Participants/Participant.h"
#include "game/Pooling/PoolManager.h"

namespace PayingTest {

class Racer final : public Participants::Participant {};

// A dropper that drops whatever share a test asks for, as the player's and bots' droppers do on
// their events.
class ShareDropper final : public Participants::CrystalDropper {
 public:
  void Ask(float percent) { OnDropping(percent); }
};

struct PortalSet {
  Mazes::Portals::Portal* Portal = nullptr;
  Mazes::Portals::PortalData* Data = nullptr;
  Mazes::Portals::PortalActivator* Activator = nullptr;
  Mazes::Portals::PortalBuilder* Builder = nullptr;
  Engine::GameObject* PayPoint = nullptr;
  std::vector<Mazes::Portals::PortalPart*> Parts;
};

struct PayingScene {
  static constexpr double kFrame = 1.0 / 64.0;

  Engine::Scene Scene;
  Content::CrystalData Data;
  std::unique_ptr<Content::CrystalTemplates> Templates;
  Pooling::PoolManager* Pools = nullptr;
  General::StickmanColors Colors;

  // Call after adjusting `data`; `poolSizes` replaces the small default pools.
  void Build(int poolSize = 8, std::vector<Content::ContentSet::PoolParams> poolSizes = {}) {
    if (poolSizes.empty())
      poolSizes = {{"StackableCrystal", poolSize},
                   {"MazeCrystal", poolSize},
                   {"DropCrystal", poolSize},
                   {"CrystalTakeEffect", 4}};
    Templates = std::make_unique<Content::CrystalTemplates>(Data);
    Scene.BeginConstruction();
    Content::GameScene::SetLayerMatrix(Scene);
    Pools = &Templates->BuildPoolManager(Scene, poolSizes);
    Scene.EndConstruction();
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) Scene.Frame(kFrame);
  }
  void StepSeconds(double seconds) { Step(int(seconds / kFrame + 0.5)); }
  double Now() const { return Scene.GetTime().Now(); }

  Racer& SpawnRacer(Engine::Vec3 at, General::Team team = General::Team::PlayerTeam) {
    Scene.BeginConstruction();
    Engine::GameObject& root = Scene.CreateObject("Racer");
    root.GetTransform().SetPosition(at);
    root.SetLayer(Content::Layers::kParticipants);
    auto& racer = root.AddComponent<Racer>();
    root.AddComponent<Engine::Rigidbody>().SetKinematic(true);
    auto& body = root.AddComponent<Engine::CapsuleCollider>();
    body.SetRadius(0.4f);
    body.SetHeight(1.8f);
    body.SetCenter({0, 0.9f, 0});
    racer.SetCollider(&body);
    root.AddComponent<ShareDropper>();
    Content::CrystalTemplates::AddParticipantCrystals(Scene, root, racer, Data);
    Scene.EndConstruction();
    racer.Init(team, Colors, 50);
    return racer;
  }

  // A portal at `at` whose pay point lies 3 m in front of it (towards -z), with `partCount`
  // frame parts.
  PortalSet SpawnPortal(Engine::Vec3 at, General::Team team, int cost, int partCount = 4) {
    PortalSet set;
    Scene.BeginConstruction();
    Engine::GameObject& p = Scene.CreateObject("Portal");
    p.GetTransform().SetPosition(at);
    p.SetLayer(Content::Layers::kPortalZones);
    set.Data = &p.AddComponent<Mazes::Portals::PortalData>();
    set.Data->SetTeam(team);
    set.Portal = &p.AddComponent<Mazes::Portals::Portal>();
    auto& zone = p.AddComponent<Engine::BoxCollider>();
    zone.SetSize({1, 2, 1});
    zone.SetCenter({0, 1, 0});
    zone.SetTrigger(true);
    zone.SetEnabled(false);
    Engine::GameObject& pay = Scene.CreateObject("PayPoint", &p.GetTransform());
    pay.GetTransform().SetLocalPosition({0, 0, -3});
    pay.SetLayer(Content::Layers::kPortalZones);
    auto& payZone = pay.AddComponent<Engine::BoxCollider>();
    payZone.SetSize({1.5f, 1, 1.5f});
    payZone.SetCenter({0, 0.5f, 0});
    payZone.SetTrigger(true);
    Engine::GameObject& take = Scene.CreateObject("TakePoint", &p.GetTransform());
    take.GetTransform().SetLocalPosition({0, 2, 0});
    Engine::GameObject& frame = Scene.CreateObject("Frame", &p.GetTransform());
    for (int i = 0; i < partCount; ++i) {
      Engine::GameObject& part =
          Scene.CreateObject("Part " + std::to_string(i), &frame.GetTransform());
      part.GetTransform().SetLocalPosition({0, float(i), 0});
    }
    Content::CrystalTemplates::AddPortalPayment(Scene, p, *set.Data, pay, take.GetTransform(),
                                                frame, Data);
    set.Portal->SetData(set.Data);
    set.Portal->SetTrigger(&zone);
    set.Portal->SetPayPoint(&pay.GetTransform());
    Scene.EndConstruction();
    set.Portal->SetCost(cost);
    set.Activator = pay.GetComponent<Mazes::Portals::PortalActivator>();
    set.Builder = p.GetComponent<Mazes::Portals::PortalBuilder>();
    set.PayPoint = &pay;
    for (Engine::Transform* child : frame.GetTransform().Children())
      set.Parts.push_back(child->GetGameObject().GetComponent<Mazes::Portals::PortalPart>());
    return set;
  }

  // Hands `count` crystals to a racer as pick-ups from its own feet would.
  void Give(Racer& racer, int count) {
    for (int i = 0; i < count; ++i) {
      auto& crystal = Pools->Take<Mazes::Crystals::MazeCrystal>();
      Engine::Transform& point = Scene.CreateObject("Point").GetTransform();
      point.SetPosition(racer.GetTransform().Position());
      crystal.SetPoint(point);
    }
    Step(2);
  }
};

// A payment target that writes down when it hears of each crystal.
class RecordingBuyable final : public Mazes::Portals::IBuyable {
 public:
  RecordingBuyable(Engine::Scene& scene, Engine::Transform& point) : _scene(scene), _point(point) {}
  Engine::Transform& TakePoint() const override { return _point; }
  void TakePrePayment() override { PrePayments.push_back(_scene.GetTime().Now()); }
  void TakePayment() override { Payments.push_back(_scene.GetTime().Now()); }

  std::vector<double> PrePayments;
  std::vector<double> Payments;

 private:
  Engine::Scene& _scene;
  Engine::Transform& _point;
};

}  // namespace PayingTest
