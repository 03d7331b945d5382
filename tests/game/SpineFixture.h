/*
 * Each Make function wraps a lambda that builds one object tree and wires its components to each
 * other. The lambdas capture their arguments by value, so a template stays usable after the
 * caller's shape or name is gone. SpineScene spawns from these templates and advances the scene by
 * whole frames, so timing does not depend on the machine.
 */
#pragma once
// Small hand-built pieces of the level spine for tests: a maze template whose respawn points and
// portals sit where a test puts them, a monster template, and participant templates, with a
// scene stepped at a fixed frame length.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Core/Scene.h"
#include "engine/Core/Template.h"
#include "engine/Physics/BoxCollider.h"
#include "engine/Physics/CapsuleCollider.h"
#include "engine/Physics/Rigidbody.h"
#include "game/General/ColorManager.h"
#include "game/General/Team.h"
#include "game/Mazes/Crystals/CrystalManager.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/MonsterSpawner.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Mazes/Portals/PortalData.h"
#include "game/Mazes/Portals/RespawnManager.h"
#include "game/Participants/Bots/Bot.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Monsters/MonsterAi.h"
#include "game/Participants/Player/Player.h"
#include "game/ViewFields/MonsterVision.h"
#include "game/ViewFields/ViewFieldDrawer.h"

namespace GameTest {

// The defaults give four respawn points on the corners of a 12 m square and one portal for each of
// four teams. A test overrides only the fields it is about.
struct MazeShape {
  std::string Name = "Maze";
  std::vector<Engine::Vec3> RespawnPoints{{-6, 0, -6}, {6, 0, -6}, {-6, 0, 6}, {6, 0, 6}};
  // The length of this list is also the number of portals, and portal i belongs to team i of the
  // list.
  std::vector<General::Team> PortalTeams{General::Team::PlayerTeam, General::Team::Team2,
                                         General::Team::Team3, General::Team::Team4};
  float DistanceToParticipants = 3.0f;
  float RespawnDelay = 3.0f;
  float ParticipantBeginDelay = 0.5f;
};

// Portals stand in a row at z = 15, x = -6, -2, 2, 6; the monsters' points hang 5 m up.
inline Engine::Vec3 PortalPosition(size_t index) {
  // There is no upper limit on the index: a fifth portal would stand at x = 10 in the same row.
  return {-6.0f + 4.0f * float(index), 0.0f, 15.0f};
}

inline std::unique_ptr<Engine::Template> MakeMazeTemplate(MazeShape shape) {
  return std::make_unique<Engine::TemplateOf<Mazes::Maze>>(
      shape.Name, [shape](Engine::Scene& scene) -> Mazes::Maze& {
        Engine::GameObject& root = scene.CreateObject(shape.Name);
        auto& maze = root.AddComponent<Mazes::Maze>();
        root.AddComponent<Mazes::Crystals::CrystalManager>();
        auto& respawn = root.AddComponent<Mazes::Portals::RespawnManager>();
        std::vector<Engine::Transform*> points;
        for (Engine::Vec3 p : shape.RespawnPoints) {
          // The points are children of the maze's root, so their positions are local and move with
          // the maze wherever it is spawned.
          auto& point = scene.CreateObject("Respawn", &root.GetTransform());
          point.GetTransform().SetLocalPosition(p);
          points.push_back(&point.GetTransform());
        }
        respawn.SetRespawnPoints(points);
        respawn.SetDistanceToParticipants(shape.DistanceToParticipants);
        respawn.SetRespawnDelay(shape.RespawnDelay);
        auto& single = scene.CreateObject("MonsterPoint", &root.GetTransform());
        single.GetTransform().SetLocalPosition({0, 5, 0});
        auto& a = scene.CreateObject("MonsterPointA", &root.GetTransform());
        a.GetTransform().SetLocalPosition({-3, 5, 3});
        auto& b = scene.CreateObject("MonsterPointB", &root.GetTransform());
        b.GetTransform().SetLocalPosition({3, 5, 3});
        // The maze takes a single point and a separate pair, so both are filled in; which of them
        // is used is left to the maze.
        maze.SetMonsterSpawnPoint(&single.GetTransform());
        maze.SetMonsterSpawnPoints({&a.GetTransform(), &b.GetTransform()});
        std::vector<Mazes::Portals::Portal*> portals;
        for (size_t i = 0; i < shape.PortalTeams.size(); ++i) {
          auto& p = scene.CreateObject("Portal " + std::to_string(i), &root.GetTransform());
          p.GetTransform().SetLocalPosition(PortalPosition(i));
          auto& data = p.AddComponent<Mazes::Portals::PortalData>();
          data.SetTeam(shape.PortalTeams[i]);
          auto& portal = p.AddComponent<Mazes::Portals::Portal>();
          auto& zone = p.AddComponent<Engine::BoxCollider>();
          zone.SetSize({2, 2, 2});
          // Raised by half the box's height, so the zone spans y = 0 to 2 above the portal's
          // origin.
          zone.SetCenter({0, 1, 0});
          zone.SetTrigger(true);
          // The zone starts switched off, so a body standing in it sets nothing off until the
          // collider is enabled.
          zone.SetEnabled(false);
          auto& pay = scene.CreateObject("PayPoint", &p.GetTransform());
          // A child of the portal: with the maze at the origin and the portal at z = 15, the pay
          // point is at z = 13.
          pay.GetTransform().SetLocalPosition({0, 0, -2});
          portal.SetData(&data);
          portal.SetTrigger(&zone);
          portal.SetPayPoint(&pay.GetTransform());
          portals.push_back(&portal);
        }
        maze.SetPortals(portals);
        maze.SetParticipantBeginDelay(shape.ParticipantBeginDelay);
        return maze;
      });
}

// All four components share one object with no collider or child, and the monster is given
// pointers to its neighbours.
inline std::unique_ptr<Engine::Template> MakeMonsterTemplate(std::string name) {
  return std::make_unique<Engine::TemplateOf<Participants::Monsters::Monster>>(
      name, [name](Engine::Scene& scene) -> Participants::Monsters::Monster& {
        Engine::GameObject& root = scene.CreateObject(name);
        auto& monster = root.AddComponent<Participants::Monsters::Monster>();
        auto& ai = root.AddComponent<Participants::Monsters::MonsterAi>();
        auto& vision = root.AddComponent<ViewFields::MonsterVision>();
        auto& drawer = root.AddComponent<ViewFields::ViewFieldDrawer>();
        monster.SetAi(&ai);
        monster.SetVision(&vision);
        monster.SetViewFieldDrawer(&drawer);
        return monster;
      });
}

// T has to be a component with SetCollider, and SpawnParticipant further needs it to derive from
// Participant.
template <typename T>
std::unique_ptr<Engine::Template> MakeParticipantTemplate(std::string name) {
  return std::make_unique<Engine::TemplateOf<T>>(name, [name](Engine::Scene& scene) -> T& {
    Engine::GameObject& root = scene.CreateObject(name);
    auto& participant = root.AddComponent<T>();
    // Kinematic, so gravity and collisions do not push the body away from where a test puts it.
    root.AddComponent<Engine::Rigidbody>().SetKinematic(true);
    auto& body = root.AddComponent<Engine::CapsuleCollider>();
    body.SetRadius(0.4f);
    body.SetHeight(1.8f);
    // Half of the 1.8 height, so the object's position is at the feet and not at the waist.
    body.SetCenter({0, 0.9f, 0});
    participant.SetCollider(&body);
    return participant;
  });
}

struct SpineScene {
  Engine::Scene Scene;
  double FrameSeconds = 0.02;
  General::StickmanColors Colors;

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) Scene.Frame(FrameSeconds);
  }
  // Adding 0.5 rounds to the nearest frame. A quotient such as 3 / 0.02 may land just below 150,
  // and plain truncation would then lose a frame.
  void StepSeconds(double seconds) { Step(int(seconds / FrameSeconds + 0.5)); }

  template <typename T>
  T& Spawn(const Engine::Template& tmpl, Engine::Vec3 position = Engine::Vec3{0.0f}) {
    // T must be the type the template was made for; the object is placed without rotation.
    return Scene.Spawn<T>(tmpl, position, Engine::QuatIdentity());
  }
  // Authored values are set before its creation runs, as a template would.
  Mazes::MonsterSpawner& MakeMonsterSpawner(std::vector<const Engine::Template*> prefabs) {
    Scene.BeginConstruction();
    auto& spawner = Scene.CreateObject("Monsters").AddComponent<Mazes::MonsterSpawner>();
    // These are plain pointers, so the caller keeps the templates alive for as long as the spawner
    // may use them.
    spawner.SetMonstersPrefabs(std::move(prefabs));
    Scene.EndConstruction();
    return spawner;
  }
  template <typename T>
  T& SpawnParticipant(const Engine::Template& tmpl, General::Team team, Engine::Vec3 position) {
    T& p = Spawn<T>(tmpl, position);
    // Init runs after Spawn has returned, so work done at creation cannot rely on the team. The
    // cast looks the method up in Participant, even where T declares an Init of its own.
    static_cast<Participants::Participant&>(p).Init(team, Colors, 50);
    return p;
  }
};

}  // namespace GameTest
