#pragma once
// A small walled floor with a navigation mesh, the shipped crystal templates and layer matrix,
// and bots built from the shipped bot template. Tests place crystals, walls, monsters and a
// portal by hand and step the scene at 1/50 s. States are compared by identity: a Pick names one
// of the brain's own state objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "content/BotTemplates.h"
#include "content/ContentSet.h"
#include "content/CrystalTemplates.h"
#include "content/GameScene.h"
#include "content/Layers.h"
#include "content/ParticipantTemplates.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Navigation/NavMeshSource.h"
#include "engine/Navigation/NavigationSystem.h"
#include "engine/Physics/BoxCollider.h"
#include "engine/Physics/CapsuleCollider.h"
#include "engine/Physics/Rigidbody.h"
#include "game/General/LevelData.h"
#include "game/General/StickmanColors.h"
#include "game/Mazes/Crystals/CrystalManager.h"
#include "game/Mazes/Crystals/MazeCrystal.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Mazes/Portals/PortalData.h"
#include "game/Participants/AiMovement.h"
#include "game/Participants/Bots/Bot.h"
#include "game/Participants/Bots/BotAI.h"
#include "game/Participants/Bots/BotMovement.h"
#include "game/Participants/Bots/BotVision.h"
#include "game/Participants/CrystalCollector.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Player/Player.h"
#include "game/Pooling/PoolManager.h"

namespace BotTest {

using Pick = Participants::Bots::BotState& (*)(Participants::Bots::BotAI&);

struct BotParts {
  Participants::Bots::Bot* Bot = nullptr;
  Participants::Bots::BotAI* Ai = nullptr;
  Participants::Bots::BotVision* Vision = nullptr;
  Participants::Bots::BotMovement* Movement = nullptr;
  Participants::CrystalCollector* Collector = nullptr;
  Engine::NavMeshAgent* Agent = nullptr;

  Engine::Vec3 Position() const { return Bot->GetTransform().Position(); }
  // The brain's current state is the one `state` picks.
  bool Is(Pick state) const { return Ai->IsIn(state(*Ai)); }
  // `actual` (a state of this bot's brain, or null) is the one `expected` picks; a failure
  // names both.
  testing::AssertionResult Same(const Participants::Bots::BotState* actual, Pick expected) const {
    const Participants::Bots::BotState& want = expected(*Ai);
    if (actual == &want) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << (actual ? actual->Name() : "no state") << " where " << want.Name() << " was expected";
  }
  testing::AssertionResult In(Pick expected) const { return Same(Ai->CurrentState(), expected); }
  std::string_view StateName() const {
    return Ai->CurrentState() ? Ai->CurrentState()->Name() : std::string_view("no state");
  }
};

// BOT_TEST_SEED picks the scene's random stream and the movers' wander stream, so a failing
// draw can be replayed.
inline uint64_t SeedForTests() {
  const char* text = std::getenv("BOT_TEST_SEED");
  return text ? std::strtoull(text, nullptr, 10) : 1;
}

struct BotScene {
  static constexpr double kFrame = 0.02;

  Engine::Scene Scene;
  Content::ContentSet Content;
  std::unique_ptr<Content::CrystalTemplates> CrystalTemplates;
  std::unique_ptr<Engine::Template> BotTemplate;
  Pooling::PoolManager* Pools = nullptr;
  General::StickmanColors Colors;
  Mazes::Crystals::CrystalManager* Field = nullptr;
  std::vector<Participants::Monsters::Monster*> Monsters;

  BotScene() {
    Engine::Log::SetConsoleEnabled(false);
    Scene.SetSystemRandomSeed(SeedForTests());
    // Wandering bots and monsters draw from the movers' own generator, not the scene's.
    Scene.System<Participants::WanderRandom>().Seed(SeedForTests());
  }
  ~BotScene() { Engine::Log::SetConsoleEnabled(true); }

  // A 40 x 40 m floor around the origin, and a crystal field that fills every one of
  // `crystalPoints` on the first frame. Call after adjusting `content`.
  void Build(std::vector<Engine::Vec3> crystalPoints = {}) {
    CrystalTemplates = std::make_unique<Content::CrystalTemplates>(Content.Crystals);
    const Content::CrystalData* crystals = &Content.Crystals;
    BotTemplate = Content::ParticipantTemplates::MakeBot(
        Content, Content::BotTemplates::BotParts(
                     Content, [crystals](Engine::Scene& s, Engine::GameObject& root,
                                         Participants::Participant& p) {
                       Content::CrystalTemplates::AddParticipantCrystals(s, root, p, *crystals);
                     }));
    Scene.BeginConstruction();
    Content::GameScene::SetLayerMatrix(Scene);
    Pools = &CrystalTemplates->BuildPoolManager(Scene, {{"StackableCrystal", 16},
                                                        {"MazeCrystal", 16},
                                                        {"DropCrystal", 16},
                                                        {"CrystalTakeEffect", 4}});
    Engine::GameObject& floor = Scene.CreateObject("Floor");
    floor.GetTransform().SetPosition({0.0f, -0.05f, 0.0f});
    floor.SetLayer(Content::Layers::kFloor);
    floor.AddComponent<Engine::BoxCollider>().SetSize({40.0f, 0.1f, 40.0f});
    floor.AddComponent<Engine::NavMeshSource>().SetBox(Engine::Vec3{0.0f}, {40.0f, 0.1f, 40.0f},
                                                       Engine::NavMeshSourceRole::Walkable);
    Engine::GameObject& maze = Scene.CreateObject("Maze");
    Field = &maze.AddComponent<Mazes::Crystals::CrystalManager>();
    std::vector<Engine::Transform*> points;
    for (Engine::Vec3 at : crystalPoints) {
      Engine::GameObject& point = Scene.CreateObject("CrystalPoint", &maze.GetTransform());
      point.GetTransform().SetPosition(at);
      points.push_back(&point.GetTransform());
    }
    Field->SetPoints(std::move(points));
    Field->SetFillingPercent(1.0f);
    Scene.EndConstruction();
  }

  Engine::GameObject& AddWall(Engine::Vec3 center, Engine::Vec3 size) {
    Engine::GameObject& wall = Scene.CreateObject("Wall");
    wall.GetTransform().SetPosition(center);
    wall.SetLayer(Content::Layers::kWalls);
    wall.AddComponent<Engine::BoxCollider>().SetSize(size);
    wall.AddComponent<Engine::NavMeshSource>().SetBox(Engine::Vec3{0.0f}, size,
                                                      Engine::NavMeshSourceRole::Obstacle);
    return wall;
  }

  bool BuildNavigation() {
    Engine::NavMeshBuildSettings settings;
    return Scene.System<Engine::NavigationSystem>().Build(settings);
  }

  // The crystal the field placed over `at` (every point holds one; a crystal floats over its
  // point), or null.
  Mazes::Crystals::Crystal* CrystalAt(Engine::Vec3 at) const {
    for (Mazes::Crystals::Crystal* c : Field->Crystals())
      if (glm::length(Engine::Vec2{c->GetTransform().Position().x - at.x,
                                   c->GetTransform().Position().z - at.z}) < 0.01f)
        return c;
    return nullptr;
  }

  // A monster standing at `at`: its centre is its own position.
  Participants::Monsters::Monster& AddMonster(Engine::Vec3 at) {
    Engine::GameObject& m = Scene.CreateObject("Monster");
    m.GetTransform().SetPosition(at);
    m.SetLayer(Content::Layers::kMonsters);
    auto& monster = m.AddComponent<Participants::Monsters::Monster>();
    Monsters.push_back(&monster);
    return monster;
  }

  // A portal whose pay point lies 3 m in front of it (towards -z).
  Mazes::Portals::Portal& AddPortal(Engine::Vec3 at, General::Team team, int cost) {
    Scene.BeginConstruction();
    Engine::GameObject& p = Scene.CreateObject("Portal");
    p.GetTransform().SetPosition(at);
    p.SetLayer(Content::Layers::kPortalZones);
    auto& data = p.AddComponent<Mazes::Portals::PortalData>();
    data.SetTeam(team);
    auto& portal = p.AddComponent<Mazes::Portals::Portal>();
    auto& zone = p.AddComponent<Engine::BoxCollider>();
    zone.SetSize({1.5f, 2.0f, 1.5f});
    zone.SetCenter({0.0f, 1.0f, 0.0f});
    zone.SetTrigger(true);
    zone.SetEnabled(false);
    Engine::GameObject& pay = Scene.CreateObject("PayPoint", &p.GetTransform());
    pay.GetTransform().SetLocalPosition({0.0f, 0.0f, -3.0f});
    pay.SetLayer(Content::Layers::kPortalZones);
    auto& payZone = pay.AddComponent<Engine::BoxCollider>();
    payZone.SetSize({1.5f, 1.0f, 1.5f});
    payZone.SetCenter({0.0f, 0.5f, 0.0f});
    payZone.SetTrigger(true);
    Engine::GameObject& take = Scene.CreateObject("TakePoint", &p.GetTransform());
    take.GetTransform().SetLocalPosition({0.0f, 2.0f, 0.0f});
    Engine::GameObject& frame = Scene.CreateObject("Frame", &p.GetTransform());
    Content::CrystalTemplates::AddPortalPayment(Scene, p, data, pay, take.GetTransform(), frame,
                                                Content.Crystals);
    portal.SetData(&data);
    portal.SetTrigger(&zone);
    portal.SetPayPoint(&pay.GetTransform());
    Scene.EndConstruction();
    portal.SetCost(cost);
    return portal;
  }

  BotParts SpawnBot(Engine::Vec3 at, General::Team team = General::Team::Team2,
                    General::LevelData level = {}) {
    auto& bot = Scene.Spawn<Participants::Bots::Bot>(*BotTemplate, at, Engine::QuatIdentity());
    bot.Init(team, Colors, 50, level);
    BotParts parts;
    parts.Bot = &bot;
    parts.Ai = bot.GetComponent<Participants::Bots::BotAI>();
    parts.Vision = bot.GetComponent<Participants::Bots::BotVision>();
    parts.Movement = bot.GetComponent<Participants::Bots::BotMovement>();
    parts.Collector = bot.Collector();
    parts.Agent = bot.GetComponent<Engine::NavMeshAgent>();
    return parts;
  }

  // The player's body alone: what a bot's bumper recognises.
  Participants::Player::Player& AddPlayerBody(Engine::Vec3 at) {
    Engine::GameObject& root = Scene.CreateObject("Player");
    root.GetTransform().SetPosition(at);
    root.SetLayer(Content::Layers::kParticipants);
    auto& player = root.AddComponent<Participants::Player::Player>();
    root.AddComponent<Engine::Rigidbody>().SetKinematic(true);
    auto& body = root.AddComponent<Engine::CapsuleCollider>();
    body.SetRadius(0.4f);
    body.SetHeight(1.8f);
    body.SetCenter({0.0f, 0.9f, 0.0f});
    player.SetCollider(&body);
    return player;
  }

  // The maze the bot is told about, as Maze.AddNewParticipant does.
  void EnterMaze(BotParts& parts, Mazes::Portals::Portal& portal) {
    parts.Bot->InitMaze(*Field, Monsters, portal);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) Scene.Frame(kFrame);
  }
  void StepSeconds(double seconds) { Step(int(seconds / kFrame + 0.5)); }
  double Now() const { return Scene.GetTime().Now(); }

  template <typename Done>
  bool RunUntil(Done done, double maxSeconds) {
    for (double t = 0.0; t < maxSeconds; t += kFrame) {
      Step();
      if (done()) return true;
    }
    return false;
  }
};

}  // namespace BotTest
