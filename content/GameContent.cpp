#include "content/GameContent.h"

#include <string>

#include "content/BotTemplates.h"
#include "content/Layers.h"
#include "content/MonsterFactory.h"
#include "content/ParticipantTemplates.h"
#include "engine/Core/Scene.h"
#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Navigation/NavMeshSource.h"
#include "engine/Physics/BoxCollider.h"
#include "engine/Physics/CapsuleCollider.h"
#include "engine/Physics/Rigidbody.h"
#include "engine/Physics/SphereCollider.h"
#include "engine/Render/MeshFilter.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Render/Primitives.h"
#include "game/Mazes/Crystals/CrystalManager.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Mazes/Portals/PortalData.h"
#include "game/Mazes/Portals/RespawnManager.h"
#include "game/Participants/Bots/Bot.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Monsters/MonsterAi.h"
#include "game/Participants/Player/Player.h"
#include "game/ViewFields/MonsterVision.h"
#include "game/ViewFields/ViewFieldDrawer.h"
#include "game/ViewFields/ViewFieldRenderer.h"

namespace Content {

namespace {

constexpr const char* kTeamNames[General::kTeamCount] = {"PlayerTeam", "Team2", "Team3", "Team4"};
constexpr float kPortalHeight = 2.6f;

Engine::MaterialPtr Lit(const std::string& name, Engine::Rgba color) {
  return std::make_shared<Engine::Material>(name, Engine::ShaderKind::Lit, color);
}

Engine::GameObject& Child(Engine::Scene& scene, Engine::GameObject& parent, std::string name,
                          Engine::Vec3 localPosition) {
  Engine::GameObject& child = scene.CreateObject(std::move(name), &parent.GetTransform());
  child.GetTransform().SetLocalPosition(localPosition);
  return child;
}

void AddMesh(Engine::GameObject& object, Engine::MeshPtr mesh, Engine::MaterialPtr material) {
  object.AddComponent<Engine::MeshFilter>().SetMesh(std::move(mesh));
  object.AddComponent<Engine::MeshRenderer>().SetSharedMaterial(std::move(material));
}

Engine::BoxCollider& AddBox(Engine::GameObject& object, Engine::Vec3 center, Engine::Vec3 size,
                            bool trigger) {
  auto& box = object.AddComponent<Engine::BoxCollider>();
  box.SetCenter(center);
  box.SetSize(size);
  box.SetTrigger(trigger);
  return box;
}


}  // namespace

GameContent::GameContent(ContentSet content) : _data(std::move(content)) {
  _crystals = std::make_unique<CrystalTemplates>(_data.crystals);
  _interface = std::make_unique<InterfaceTemplates>(_data.interfaceLayout);
  _pointMaterial = Lit("Point", {1.0f, 1.0f, 1.0f, 1.0f});
  for (const ContentSet::MazeTemplate& maze : _data.mazes) _mazes.push_back(MakeMaze(maze));
  for (const ContentSet::MonsterTemplate& monster : _data.monsters)
    _monsters.push_back(MakeMonster(monster));
  _player = MakePlayer();
  _bot = MakeBot();
}

std::vector<const Engine::Template*> GameContent::MazeTemplates() const {
  std::vector<const Engine::Template*> out;
  for (const auto& t : _mazes) out.push_back(t.get());
  return out;
}

std::vector<const Engine::Template*> GameContent::MonsterTemplates() const {
  std::vector<const Engine::Template*> out;
  for (const auto& t : _monsters) out.push_back(t.get());
  return out;
}

std::array<General::ColorData, General::kTeamCount> GameContent::ColorDatas() const {
  std::array<General::ColorData, General::kTeamCount> out{};
  for (size_t i = 0; i < out.size(); ++i) {
    const ContentSet::TeamColors& c = _data.teams[i];
    const std::string team = kTeamNames[i];
    General::StickmanColors stickman(
        Lit("Stickman " + team, c.stickman.stickman), c.stickman.footPrint, c.stickman.dieEffectMain,
        c.stickman.dieEffectTrail, c.stickman.dieEffectBlood, c.stickman.spawnEffectMain,
        c.stickman.spawnEffectVertical, c.stickman.spawnEffectNova, c.stickman.spawnEffectSpikes,
        c.stickman.spawnEffectGlow);
    General::PortalColors portal(Lit("Portal " + team, c.portal.portal), c.portal.portalOpenZone,
                                 c.portal.dust, c.portal.glow);
    out[i] = General::ColorData(std::move(stickman), std::move(portal));
  }
  return out;
}

std::vector<General::EnvironmentColorKit> GameContent::EnvironmentKits() const {
  std::vector<General::EnvironmentColorKit> out;
  for (const ContentSet::EnvironmentKit& kit : _data.environmentKits) {
    auto sky = std::make_shared<Engine::Material>("Sky " + kit.name, Engine::ShaderKind::Sky);
    sky->SetSkyColors(kit.skyTop, kit.skyHorizon, kit.skyHorizon);
    out.emplace_back(std::move(sky), kit.shadows, Lit("Buildings " + kit.name, kit.buildings));
  }
  return out;
}

std::unique_ptr<Engine::Template> GameContent::MakeMaze(const ContentSet::MazeTemplate& m) const {
  const ContentSet* data = &_data;
  const ContentSet::MazeTemplate* maze = &m;
  const Engine::MaterialPtr floor = Lit(m.name + " Floor", m.floorColor);
  const Engine::MaterialPtr wall = Lit(m.name + " Wall", m.wallColor);
  const Engine::MaterialPtr wallTop = Lit(m.name + " Wall Top", m.wallTopColor);
  const Engine::MaterialPtr point = _pointMaterial;
  return std::make_unique<Engine::TemplateOf<Mazes::Maze>>(
      "Maze " + m.name, [data, maze, floor, wall, wallTop, point](Engine::Scene& scene) -> Mazes::Maze& {
        const MazeMap& map = maze->map;
        Engine::GameObject& root = scene.CreateObject("Maze " + maze->name);
        auto& component = root.AddComponent<Mazes::Maze>();
        auto& crystals = root.AddComponent<Mazes::Crystals::CrystalManager>();
        auto& respawn = root.AddComponent<Mazes::Portals::RespawnManager>();

        const Engine::Vec3 floorSize{float(map.Width()) * map.CellSize(), 0.1f,
                                     float(map.Height()) * map.CellSize()};
        Engine::GameObject& floorObject = Child(scene, root, "Floor", {0.0f, -0.05f, 0.0f});
        floorObject.SetLayer(Layers::Floor);
        AddBox(floorObject, Engine::Vec3{0.0f}, floorSize, false);
        floorObject.AddComponent<Engine::NavMeshSource>().SetBox(
            Engine::Vec3{0.0f}, floorSize, Engine::NavMeshSourceRole::Walkable);
        AddMesh(floorObject, Engine::Primitives::Box(floorSize), floor);

        Engine::GameObject& walls = Child(scene, root, "Walls", Engine::Vec3{0.0f});
        int index = 0;
        for (const MazeMap::Box& box : map.WallBoxes(data->wallHeight)) {
          Engine::GameObject& w = Child(scene, walls, "Wall " + std::to_string(index++), box.center);
          w.SetLayer(Layers::Walls);
          AddBox(w, Engine::Vec3{0.0f}, box.size, false);
          w.AddComponent<Engine::NavMeshSource>().SetBox(Engine::Vec3{0.0f}, box.size,
                                                         Engine::NavMeshSourceRole::Obstacle);
          AddMesh(w, Engine::Primitives::Box(box.size), wall);
          // A darker cap so the maze reads from above.
          Engine::GameObject& top = Child(scene, w, "Top", {0.0f, box.size.y * 0.5f + 0.03f, 0.0f});
          AddMesh(top, Engine::Primitives::Box({box.size.x, 0.06f, box.size.z}), wallTop);
        }

        Engine::GameObject& edges = Child(scene, root, "Edges", Engine::Vec3{0.0f});
        index = 0;
        for (const MazeMap::Box& box : map.EdgeBoxes(1.0f)) {
          Engine::GameObject& e = Child(scene, edges, "Edge " + std::to_string(index++), box.center);
          e.SetLayer(Layers::Edges);
          AddBox(e, Engine::Vec3{0.0f}, box.size, false);
        }

        auto points = [&](const char* group, const std::vector<Engine::Vec3>& where) {
          Engine::GameObject& g = Child(scene, root, group, Engine::Vec3{0.0f});
          std::vector<Engine::Transform*> out;
          for (size_t i = 0; i < where.size(); ++i)
            out.push_back(&Child(scene, g, "Point " + std::to_string(i), where[i]).GetTransform());
          return out;
        };
        crystals.SetPoints(points("CrystalPoints", map.CrystalPoints()));
        crystals.SetFillingPercent(maze->fillingPercent);
        crystals.SetSpawnDelays(maze->minSpawnDelay, maze->maxSpawnDelay);
        respawn.SetRespawnPoints(points("RespawnPoints", map.RespawnPoints()));
        respawn.SetRespawnDelay(maze->respawnDelay);
        respawn.SetDistanceToParticipants(maze->distanceToParticipants);

        const Engine::Vec3 drop{0.0f, data->monsterDropHeight, 0.0f};
        component.SetMonsterSpawnPoint(
            &Child(scene, root, "MonsterPoint", map.MonsterPoint() + drop).GetTransform());
        Engine::GameObject& pair = Child(scene, root, "MonsterPoints", Engine::Vec3{0.0f});
        component.SetMonsterSpawnPoints(
            {&Child(scene, pair, "Point 0", map.MonsterPairPoints()[0] + drop).GetTransform(),
             &Child(scene, pair, "Point 1", map.MonsterPairPoints()[1] + drop).GetTransform()});

        std::vector<Mazes::Portals::Portal*> portals;
        for (int team = 0; team < General::kTeamCount; ++team) {
          const auto& cells = map.Portals()[size_t(team)];
          if (!cells) continue;
          Engine::GameObject& p =
              Child(scene, root, std::string("Portal ") + kTeamNames[team], cells->portal);
          p.SetLayer(Layers::PortalZones);
          auto& portalData = p.AddComponent<Mazes::Portals::PortalData>();
          portalData.SetTeam(static_cast<General::Team>(team));
          auto& portal = p.AddComponent<Mazes::Portals::Portal>();
          const float cell = map.CellSize();
          // Closed until paid: the passing zone starts switched off.
          auto& zone = AddBox(p, {0.0f, kPortalHeight * 0.5f, 0.0f}, {cell, kPortalHeight, cell}, true);
          zone.SetEnabled(false);
          Engine::GameObject& pay = Child(scene, p, "PayPoint", cells->payPoint - cells->portal);
          pay.SetLayer(Layers::PortalZones);
          AddBox(pay, {0.0f, 0.5f, 0.0f}, {cell * 0.9f, 1.0f, cell * 0.9f}, true);
          Engine::GameObject& take = Child(scene, p, "TakePoint", {0.0f, kPortalHeight * 0.85f, 0.0f});
          Engine::GameObject& frame = Child(scene, p, "Frame", Engine::Vec3{0.0f});
          for (float side : {-1.0f, 1.0f}) {
            Engine::GameObject& post =
                Child(scene, frame, "Post", {side * cell * 0.45f, kPortalHeight * 0.5f, 0.0f});
            AddMesh(post, Engine::Primitives::Box({0.2f, kPortalHeight, 0.3f}), point);
          }
          Engine::GameObject& lintel = Child(scene, frame, "Lintel", {0.0f, kPortalHeight, 0.0f});
          AddMesh(lintel, Engine::Primitives::Box({cell, 0.25f, 0.3f}), point);
          CrystalTemplates::AddPortalPayment(scene, p, portalData, pay, take.GetTransform(), frame,
                                             data->crystals);
          portal.SetData(&portalData);
          portal.SetTrigger(&zone);
          portal.SetPayPoint(&pay.GetTransform());
          portals.push_back(&portal);
        }
        component.SetPortals(std::move(portals));
        component.SetParticipantBeginDelay(maze->participantBeginDelay);
        return component;
      });
}

std::unique_ptr<Engine::Template> GameContent::MakeMonster(
    const ContentSet::MonsterTemplate& m) const {
  return MonsterFactory::Make(m);
}

std::unique_ptr<Engine::Template> GameContent::MakePlayer() const {
  return ParticipantTemplates::MakePlayer(_data, ParticipantCrystals());
}

std::unique_ptr<Engine::Template> GameContent::MakeBot() const {
  return ParticipantTemplates::MakeBot(_data, BotTemplates::BotParts(_data, ParticipantCrystals()));
}

ParticipantTemplates::PartsHook GameContent::ParticipantCrystals() const {
  const CrystalData* crystals = &_data.crystals;
  return [crystals](Engine::Scene& scene, Engine::GameObject& root,
                    Participants::Participant& participant) {
    CrystalTemplates::AddParticipantCrystals(scene, root, participant, *crystals);
  };
}

}  // namespace Content
