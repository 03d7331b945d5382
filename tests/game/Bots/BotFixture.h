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
  Participants::Bots::Bot* bot = nullptr;
  Participants::Bots::BotAI* ai = nullptr;
  Participants::Bots::BotVision* vision = nullptr;
  Participants::Bots::BotMovement* movement = nullptr;
  Participants::CrystalCollector* collector = nullptr;
  Engine::NavMeshAgent* agent = nullptr;

  Engine::Vec3 Position() const { return bot->GetTransform().Position(); }
  // The brain's current state is the one `state` picks.
  bool Is(Pick state) const { return ai->IsIn(state(*ai)); }
  // `actual` (a state of this bot's brain, or null) is the one `expected` picks; a failure
  // names both.
  testing::AssertionResult Same(const Participants::Bots::BotState* actual, Pick expected) const {
    const Participants::Bots::BotState& want = expected(*ai);
    if (actual == &want) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << (actual ? actual->Name() : "no state") << " where " << want.Name() << " was expected";
  }
  testing::AssertionResult In(Pick expected) const { return Same(ai->CurrentState(), expected); }
  std::string_view StateName() const {
    return ai->CurrentState() ? ai->CurrentState()->Name() : std::string_view("no state");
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

  Engine::Scene scene;
  Content::ContentSet content;
  std::unique_ptr<Content::CrystalTemplates> crystalTemplates;
  std::unique_ptr<Engine::Template> botTemplate;
  Pooling::PoolManager* pools = nullptr;
  General::StickmanColors colors;
  Mazes::Crystals::CrystalManager* field = nullptr;
  std::vector<Participants::Monsters::Monster*> monsters;

  BotScene() {
    Engine::Log::SetConsoleEnabled(false);
    scene.SetSystemRandomSeed(SeedForTests());
    // Wandering bots and monsters draw from the movers' own generator, not the scene's.
    scene.System<Participants::WanderRandom>().Seed(SeedForTests());
  }
  ~BotScene() { Engine::Log::SetConsoleEnabled(true); }

  // A 40 x 40 m floor around the origin, and a crystal field that fills every one of
  // `crystalPoints` on the first frame. Call after adjusting `content`.
  void Build(std::vector<Engine::Vec3> crystalPoints = {}) {
    crystalTemplates = std::make_unique<Content::CrystalTemplates>(content.crystals);
    const Content::CrystalData* crystals = &content.crystals;
    botTemplate = Content::ParticipantTemplates::MakeBot(
        content, Content::BotTemplates::BotParts(
                     content, [crystals](Engine::Scene& s, Engine::GameObject& root,
                                         Participants::Participant& p) {
                       Content::CrystalTemplates::AddParticipantCrystals(s, root, p, *crystals);
                     }));
    scene.BeginConstruction();
    Content::GameScene::SetLayerMatrix(scene);
    pools = &crystalTemplates->BuildPoolManager(scene, {{"StackableCrystal", 16},
                                                        {"MazeCrystal", 16},
                                                        {"DropCrystal", 16},
                                                        {"CrystalTakeEffect", 4}});
    Engine::GameObject& floor = scene.CreateObject("Floor");
    floor.GetTransform().SetPosition({0.0f, -0.05f, 0.0f});
    floor.SetLayer(Content::Layers::kFloor);
    floor.AddComponent<Engine::BoxCollider>().SetSize({40.0f, 0.1f, 40.0f});
    floor.AddComponent<Engine::NavMeshSource>().SetBox(Engine::Vec3{0.0f}, {40.0f, 0.1f, 40.0f},
                                                       Engine::NavMeshSourceRole::Walkable);
    Engine::GameObject& maze = scene.CreateObject("Maze");
    field = &maze.AddComponent<Mazes::Crystals::CrystalManager>();
    std::vector<Engine::Transform*> points;
    for (Engine::Vec3 at : crystalPoints) {
      Engine::GameObject& point = scene.CreateObject("CrystalPoint", &maze.GetTransform());
      point.GetTransform().SetPosition(at);
      points.push_back(&point.GetTransform());
    }
    field->SetPoints(std::move(points));
    field->SetFillingPercent(1.0f);
    scene.EndConstruction();
  }

  Engine::GameObject& AddWall(Engine::Vec3 center, Engine::Vec3 size) {
    Engine::GameObject& wall = scene.CreateObject("Wall");
    wall.GetTransform().SetPosition(center);
    wall.SetLayer(Content::Layers::kWalls);
    wall.AddComponent<Engine::BoxCollider>().SetSize(size);
    wall.AddComponent<Engine::NavMeshSource>().SetBox(Engine::Vec3{0.0f}, size,
                                                      Engine::NavMeshSourceRole::Obstacle);
    return wall;
  }

  bool BuildNavigation() {
    Engine::NavMeshBuildSettings settings;
    return scene.System<Engine::NavigationSystem>().Build(settings);
  }

  // The crystal the field placed over `at` (every point holds one; a crystal floats over its
  // point), or null.
  Mazes::Crystals::Crystal* CrystalAt(Engine::Vec3 at) const {
    for (Mazes::Crystals::Crystal* c : field->Crystals())
      if (glm::length(Engine::Vec2{c->GetTransform().Position().x - at.x,
                                   c->GetTransform().Position().z - at.z}) < 0.01f)
        return c;
    return nullptr;
  }

  // A monster standing at `at`: its centre is its own position.
  Participants::Monsters::Monster& AddMonster(Engine::Vec3 at) {
    Engine::GameObject& m = scene.CreateObject("Monster");
    m.GetTransform().SetPosition(at);
    m.SetLayer(Content::Layers::kMonsters);
    auto& monster = m.AddComponent<Participants::Monsters::Monster>();
    monsters.push_back(&monster);
    return monster;
  }

  // A portal whose pay point lies 3 m in front of it (towards -z).
  Mazes::Portals::Portal& AddPortal(Engine::Vec3 at, General::Team team, int cost) {
    scene.BeginConstruction();
    Engine::GameObject& p = scene.CreateObject("Portal");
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
    Engine::GameObject& pay = scene.CreateObject("PayPoint", &p.GetTransform());
    pay.GetTransform().SetLocalPosition({0.0f, 0.0f, -3.0f});
    pay.SetLayer(Content::Layers::kPortalZones);
    auto& payZone = pay.AddComponent<Engine::BoxCollider>();
    payZone.SetSize({1.5f, 1.0f, 1.5f});
    payZone.SetCenter({0.0f, 0.5f, 0.0f});
    payZone.SetTrigger(true);
    Engine::GameObject& take = scene.CreateObject("TakePoint", &p.GetTransform());
    take.GetTransform().SetLocalPosition({0.0f, 2.0f, 0.0f});
    Engine::GameObject& frame = scene.CreateObject("Frame", &p.GetTransform());
    Content::CrystalTemplates::AddPortalPayment(scene, p, data, pay, take.GetTransform(), frame,
                                                content.crystals);
    portal.SetData(&data);
    portal.SetTrigger(&zone);
    portal.SetPayPoint(&pay.GetTransform());
    scene.EndConstruction();
    portal.SetCost(cost);
    return portal;
  }

  BotParts SpawnBot(Engine::Vec3 at, General::Team team = General::Team::Team2,
                    General::LevelData level = {}) {
    auto& bot = scene.Spawn<Participants::Bots::Bot>(*botTemplate, at, Engine::QuatIdentity());
    bot.Init(team, colors, 50, level);
    BotParts parts;
    parts.bot = &bot;
    parts.ai = bot.GetComponent<Participants::Bots::BotAI>();
    parts.vision = bot.GetComponent<Participants::Bots::BotVision>();
    parts.movement = bot.GetComponent<Participants::Bots::BotMovement>();
    parts.collector = bot.Collector();
    parts.agent = bot.GetComponent<Engine::NavMeshAgent>();
    return parts;
  }

  // The player's body alone: what a bot's bumper recognises.
  Participants::Player::Player& AddPlayerBody(Engine::Vec3 at) {
    Engine::GameObject& root = scene.CreateObject("Player");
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
    parts.bot->InitMaze(*field, monsters, portal);
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) scene.Frame(kFrame);
  }
  void StepSeconds(double seconds) { Step(int(seconds / kFrame + 0.5)); }
  double Now() const { return scene.GetTime().Now(); }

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
