/*
 * Rebuilds the debug draw list at the end of each frame while the list is enabled, from the live
 * state of mazes, monsters, participants and portals. OnFramePhase calls Fill, which clears the
 * list, refreshes the cached spawner and maze creator through Find, and lets the Add methods
 * append lines and labels. The two cached pointers belong to the scene and are valid for one load,
 * so OnUnload drops them. The Add methods that need a missing object simply draw nothing.
 */
#include "content/DebugOverlay.h"

#include <algorithm>
#include <cstdio>

#include "engine/Core/Scene.h"
#include "engine/Debug/DebugDraw.h"
#include "engine/Navigation/NavigationSystem.h"
#include "engine/Render/Mesh.h"
#include "engine/Render/MeshFilter.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Participants/Bots/BotAI.h"
#include "game/Participants/CrystalCollector.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Monsters/MonsterAi.h"
#include "game/Participants/Participant.h"
#include "game/ViewFields/ViewFieldRenderer.h"

namespace Content {

namespace {

using Engine::Rgba;
using Engine::Vec3;

constexpr Rgba kNavigation{0.1f, 0.85f, 1.0f, 0.9f};
constexpr Rgba kText{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Rgba kRay{1.0f, 0.35f, 0.2f, 0.55f};
constexpr Rgba kRayHunting{1.0f, 0.1f, 0.1f, 0.8f};
constexpr Rgba kPortalOpen{0.4f, 1.0f, 0.5f, 1.0f};
// Lifts floor lines clear of the floor so they are not hidden in it.
constexpr float kLift = 0.06f;

const char* TeamName(General::Team team) {
  switch (team) {
    case General::Team::PlayerTeam:
      return "YOU";
    case General::Team::Team2:
      return "BOT 2";
    case General::Team::Team3:
      return "BOT 3";
    case General::Team::Team4:
      return "BOT 4";
  }
  return "?";
}

// "Participants::Monsters::States::WalkingState" reads as "WalkingState" over a head.
std::string_view ShortName(std::string_view name) {
  // The later of the last ':' and the last '.' wins, so "A::B.C" gives "C", and a name with
  // neither comes back whole. The result is a view into `name` and must not outlive it.
  const size_t colon = name.rfind(':');
  const size_t dot = name.rfind('.');
  size_t cut = 0;
  if (colon != std::string_view::npos) cut = colon + 1;
  if (dot != std::string_view::npos) cut = std::max(cut, dot + 1);
  return name.substr(cut);
}

}  // namespace

DebugOverlay& DebugOverlay::Install(Engine::Scene& scene, bool enabled) {
  scene.System<Engine::DebugDraw>().SetEnabled(enabled);
  return scene.System<DebugOverlay>();
}

void DebugOverlay::OnFramePhase(Engine::FramePhase phase) {
  if (phase != Engine::FramePhase::FrameEnd) return;
  // FindSystem may give null, so a scene without a draw list is left alone here, whereas Fill asks
  // for the list through System.
  Engine::DebugDraw* draw = GetScene().FindSystem<Engine::DebugDraw>();
  if (draw && draw->Enabled()) Fill();
}

void DebugOverlay::OnUnload() {
  // A value no real load count reaches, so the next Find searches again instead of trusting
  // pointers into the unloaded level.
  _foundForLoad = UINT64_MAX;
  _participants = nullptr;
  _mazes = nullptr;
}

void DebugOverlay::Find() {
  // Searches the scene once per load, not once per frame. A search that finds nothing is
  // remembered as well, until the next load.
  if (_foundForLoad == GetScene().LoadCount()) return;
  _foundForLoad = GetScene().LoadCount();
  _participants = GetScene().FindComponent<General::ParticipantsSpawner>();
  _mazes = GetScene().FindComponent<Mazes::MazeCreator>();
}

void DebugOverlay::Fill() {
  Engine::DebugDraw& draw = GetScene().System<Engine::DebugDraw>();
  // The list is rebuilt from nothing; without this, lines from earlier frames would pile up.
  draw.Clear();
  Find();
  AddNavigation();
  AddMonsters();
  AddParticipants();
  AddPortals();
}

void DebugOverlay::AddNavigation() {
  // The vector is a member so that its storage is reused from frame to frame.
  _edges.clear();
  GetScene().System<Engine::NavigationSystem>().AppendBoundaryEdges(_edges);
  Engine::DebugDraw& draw = GetScene().System<Engine::DebugDraw>();
  const Vec3 lift{0.0f, kLift, 0.0f};
  // Points come in pairs, one pair per edge. Testing i + 1 also keeps an empty list from being
  // read.
  for (size_t i = 0; i + 1 < _edges.size(); i += 2)
    draw.AddLine(_edges[i] + lift, _edges[i + 1] + lift, kNavigation);
}

void DebugOverlay::AddMonsters() {
  if (!_mazes) return;
  Engine::DebugDraw& draw = GetScene().System<Engine::DebugDraw>();
  for (const Mazes::Maze* maze : _mazes->Mazes()) {
    for (Participants::Monsters::Monster* monster : maze->Monsters()) {
      if (!monster || !monster->GetGameObject().ActiveInHierarchy()) continue;
      const auto* ai =
          monster->GetGameObject().GetComponentInChildren<Participants::Monsters::MonsterAi>();
      const std::string_view state = ai ? ShortName(ai->StateName()) : std::string_view{};
      // Judged by the state's name, so renaming a hunting state changes the ray colour here. A
      // monster without an AI has an empty name and counts as not hunting.
      const bool hunting = state.find("Hunt") != std::string_view::npos;
      // The rays: the cone's fan runs from its origin (vertex 0) to where each ray stopped.
      const auto* cone =
          monster->GetGameObject().GetComponentInChildren<ViewFields::ViewFieldRenderer>();
      const auto* filter =
          cone ? cone->GetGameObject().GetComponent<Engine::MeshFilter>() : nullptr;
      const Engine::Mesh* mesh = filter ? filter->GetMesh().get() : nullptr;
      // Vertex 0 is the origin, so a fan needs at least two vertices before there is a ray to
      // draw.
      if (mesh && mesh->Vertices().size() > 1) {
        const std::vector<Vec3>& v = mesh->Vertices();
        const Engine::Transform& node = cone->GetTransform();
        const Vec3 origin = node.TransformPoint(v[0]) + Vec3(0.0f, kLift, 0.0f);
        const size_t rays = v.size() - 1;
        // Thins the fan evenly: 1200 rays give a step of 25 and 48 lines. The lower bound of 1
        // matters for fans of fewer than 48 rays, where a step of 0 would loop forever.
        const size_t step = std::max<size_t>(1, rays / kRaysPerMonster);
        for (size_t i = 1; i < v.size(); i += step)
          draw.AddLine(origin, node.TransformPoint(v[i]) + Vec3(0.0f, kLift, 0.0f),
                       hunting ? kRayHunting : kRay);
      }
      const Vec3 head = monster->GetTransform().Position() + Vec3(0.0f, 3.2f, 0.0f);
      draw.AddWorldLabel(head, state.empty() ? std::string_view("(no state)") : state, kRayHunting,
                         26.0f);
    }
  }
}

void DebugOverlay::AddParticipants() {
  if (!_participants) return;
  Engine::DebugDraw& draw = GetScene().System<Engine::DebugDraw>();
  char line[96];
  for (const Participants::Participant* p : _participants->Participants()) {
    if (!p) continue;
    std::string_view state;
    // A participant without a bot brain leaves the state empty and falls through to "Immortal" or
    // "Playing". Death comes first in the choice below, so it replaces whatever the brain reports.
    if (const auto* brain = p->GetGameObject().GetComponentInChildren<Participants::Bots::BotAI>())
      state = ShortName(brain->State());
    if (p->IsDead())
      state = "Dead";
    else if (state.empty())
      state = p->IsImmortal() ? "Immortal" : "Playing";
    const int count = p->Collector() ? p->Collector()->Count() : 0;
    // The state is a view with no promised terminator, so its length is passed along with it. A
    // line reads like "BOT 2 WalkingState  x7", and snprintf cuts a longer one to fit the buffer.
    std::snprintf(line, sizeof line, "%s %.*s  x%d", TeamName(p->Team()), int(state.size()),
                  state.data(), count);
    draw.AddWorldLabel(p->GetTransform().Position() + Vec3(0.0f, 3.0f, 0.0f), line, kText, 24.0f);
  }
}

void DebugOverlay::AddPortals() {
  if (!_mazes) return;
  Engine::DebugDraw& draw = GetScene().System<Engine::DebugDraw>();
  char line[48];
  for (const Mazes::Maze* maze : _mazes->Mazes()) {
    for (const Mazes::Portals::Portal* portal : maze->Portals()) {
      if (!portal) continue;
      const bool open = portal->IsOpen();
      // An open portal has nothing left to pay, so its label leaves out the cost.
      if (open)
        std::snprintf(line, sizeof line, "%s open", TeamName(portal->Team()));
      else
        std::snprintf(line, sizeof line, "%s cost %d", TeamName(portal->Team()),
                      int(portal->CurrentCost()));
      draw.AddWorldLabel(portal->GetTransform().Position() + Vec3(0.0f, 2.5f, 0.0f), line,
                         open ? kPortalOpen : kText, 22.0f);
    }
  }
}

}  // namespace Content
