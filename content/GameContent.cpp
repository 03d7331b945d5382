#include "content/GameContent.h"

#include <array>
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
#include "engine/Render/Look.h"
#include "engine/Render/MeshFilter.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Render/Primitives.h"
#include "engine/UI/Canvas.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Text.h"
#include "engine/UI/WorldAnchor.h"
#include "game/Mazes/Crystals/CrystalManager.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Mazes/Portals/PortalCostDisplayer.h"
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
// Under the interface: the HUD and every screen draw over the portals' labels.
constexpr int kPortalLabelsSortOrder = -1;

Engine::MaterialPtr Lit(const std::string& name, Engine::Rgba color) {
  return std::make_shared<Engine::Material>(name, Engine::ShaderKind::Lit, color);
}

Engine::GameObject& Child(Engine::Scene& scene, Engine::GameObject& parent, std::string name,
                          Engine::Vec3 localPosition) {
  Engine::GameObject& child = scene.CreateObject(std::move(name), &parent.GetTransform());
  child.GetTransform().SetLocalPosition(localPosition);
  return child;
}

void AddMesh(Engine::GameObject& object, Engine::MeshPtr mesh, Engine::MaterialPtr material,
             Engine::SurfaceFinish finish = Engine::SurfaceFinish::Matte) {
  object.AddComponent<Engine::MeshFilter>().SetMesh(std::move(mesh));
  object.AddComponent<Engine::MeshRenderer>().SetSharedMaterial(std::move(material));
  if (finish != Engine::SurfaceFinish::Matte) object.AddComponent<Engine::Look>().SetFinish(finish);
}

Engine::BoxCollider& AddBox(Engine::GameObject& object, Engine::Vec3 center, Engine::Vec3 size,
                            bool trigger) {
  auto& box = object.AddComponent<Engine::BoxCollider>();
  box.SetCenter(center);
  box.SetSize(size);
  box.SetTrigger(trigger);
  return box;
}

// What all portals of one maze template share. Parts are authored in a neutral white that the
// team material replaces on the portal's first frame; the open looks are baked per team because
// only the portal's own team's one is ever switched on.
struct PortalLook {
  Engine::MaterialPtr neutral;
  Engine::MaterialPtr wisp;   // alpha-blended soft discs: reads on the pale floors
  Engine::MaterialPtr spark;  // additive sparkles
  std::array<Engine::MaterialPtr, General::kTeamCount> membrane;
  // The outline of the frame still to be built, so a portal with nothing paid reads as one.
  std::array<Engine::MaterialPtr, General::kTeamCount> ghost;
  Engine::MeshPtr crest;
};

PortalLook MakePortalLook(const std::string& maze, const ContentSet& data,
                          const Engine::MaterialPtr& neutral) {
  PortalLook look;
  look.neutral = neutral;
  look.wisp = std::make_shared<Engine::Material>(
      maze + " Portal Wisp", Engine::ShaderKind::Transparent, Engine::Rgba{1.0f, 1.0f, 1.0f, 1.0f});
  look.spark = std::make_shared<Engine::Material>(
      maze + " Portal Spark", Engine::ShaderKind::Additive, Engine::Rgba{1.0f, 1.0f, 1.0f, 1.0f});
  for (int team = 0; team < General::kTeamCount; ++team)
    look.membrane[size_t(team)] = std::make_shared<Engine::Material>(
        maze + " Portal Membrane " + kTeamNames[team], Engine::ShaderKind::Transparent,
        data.teams[size_t(team)].portal.portal.WithAlpha(0.55f));
  for (int team = 0; team < General::kTeamCount; ++team)
    look.ghost[size_t(team)] = std::make_shared<Engine::Material>(
        maze + " Portal Ghost " + kTeamNames[team], Engine::ShaderKind::Transparent,
        data.teams[size_t(team)].portal.portal.WithAlpha(0.4f));
  look.crest = Engine::Primitives::Crystal(0.28f, 0.7f);
  return look;
}

Engine::ColorGradient FadeInOut(float peakAlpha) {
  return Engine::ColorGradient({{0.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
                               {{0.0f, 0.0f}, {0.3f, peakAlpha}, {1.0f, 0.0f}});
}

Engine::ParticleSystem& AddEffect(Engine::Scene& scene, Engine::GameObject& parent,
                                  std::string name, Engine::Vec3 at,
                                  const Engine::ParticleSystem::Settings& settings,
                                  const Engine::MaterialPtr& material) {
  Engine::GameObject& go = Child(scene, parent, std::move(name), at);
  auto& effect = go.AddComponent<Engine::ParticleSystem>();
  effect.SetSettings(settings);
  effect.SetMaterial(material);
  return effect;
}

// Wisps rising off the threshold; their colour over lifetime is the team's zone gradient.
Engine::ParticleSystem::Settings MagicZone(float doorWidth) {
  Engine::ParticleSystem::Settings s;
  s.looping = true;
  s.playOnEnable = true;
  s.duration = 2.0f;
  s.emissionRate = 22.0f;
  s.startLifetime = {1.4f, 2.0f};
  s.startSpeed = {0.5f, 1.1f};
  s.startSize = {0.25f, 0.45f};
  s.useColorOverLifetime = true;
  s.colorOverLifetime = FadeInOut(0.8f);
  s.shape.kind = Engine::ParticleShape::Box;
  s.shape.boxSize = {doorWidth, 0.05f, 0.5f};
  s.maxParticles = 40;
  return s;
}

Engine::ParticleSystem::Settings Dust() {
  Engine::ParticleSystem::Settings s;
  s.looping = true;
  s.playOnEnable = true;
  s.duration = 2.0f;
  s.emissionRate = 10.0f;
  s.startLifetime = {1.5f, 2.5f};
  s.startSpeed = {0.1f, 0.35f};
  s.startSize = {0.07f, 0.13f};
  s.gravityModifier = -0.02f;
  s.useColorOverLifetime = true;
  s.colorOverLifetime = FadeInOut(1.0f);
  s.shape.kind = Engine::ParticleShape::Circle;
  s.shape.radius = 1.1f;
  s.maxParticles = 30;
  return s;
}

// A slow breathing halo in the doorway.
Engine::ParticleSystem::Settings Glow() {
  Engine::ParticleSystem::Settings s;
  s.looping = true;
  s.playOnEnable = true;
  s.duration = 1.0f;
  s.emissionRate = 2.5f;
  s.startLifetime = {1.2f, 1.6f};
  s.startSpeed = {0.0f, 0.0f};
  s.startSize = {1.6f, 1.9f};
  s.useColorOverLifetime = true;
  s.colorOverLifetime = FadeInOut(1.0f);
  s.shape.kind = Engine::ParticleShape::Sphere;
  s.shape.radius = 0.05f;
  s.maxParticles = 5;
  return s;
}

// Pale motes hanging in the sealed doorway until the portal opens.
Engine::ParticleSystem::Settings Sealed(float doorWidth, float doorHeight) {
  Engine::ParticleSystem::Settings s;
  s.looping = true;
  s.playOnEnable = true;
  s.duration = 1.0f;
  s.emissionRate = 10.0f;
  s.startLifetime = {1.0f, 2.0f};
  s.startSpeed = {0.05f, 0.2f};
  s.startSize = {0.08f, 0.14f};
  s.startColor = {1.0f, 1.0f, 1.0f, 0.9f};
  s.useColorOverLifetime = true;
  s.colorOverLifetime = FadeInOut(1.0f);
  s.shape.kind = Engine::ParticleShape::Box;
  s.shape.boxSize = {doorWidth, doorHeight, 0.1f};
  s.maxParticles = 24;
  return s;
}

// The open portal of one team: a column of its colour streaming up through the doorway, a burst
// as it opens and a coloured membrane filling the frame. Switched off in the template; the
// portal's effect controller switches its own team's one on.
Engine::ParticleSystem& AddOpenEffect(Engine::Scene& scene, Engine::GameObject& portal, int team,
                                      const ContentSet::PortalColors& colors,
                                      const PortalLook& look, float doorWidth, float doorHeight) {
  Engine::ParticleSystem::Settings stream;
  stream.looping = true;
  stream.duration = 1.0f;
  stream.emissionRate = 30.0f;
  stream.startLifetime = {1.0f, 1.4f};
  stream.startSpeed = {1.5f, 2.5f};
  stream.startSize = {0.15f, 0.3f};
  stream.useColorOverLifetime = true;
  stream.colorOverLifetime = colors.portalOpenZone;
  stream.shape.kind = Engine::ParticleShape::Box;
  stream.shape.boxSize = {doorWidth, 0.1f, 0.2f};
  stream.maxParticles = 60;
  Engine::ParticleSystem& root =
      AddEffect(scene, portal, std::string("OpenEffect ") + kTeamNames[team], {0.0f, 0.05f, 0.0f},
                stream, look.wisp);

  Engine::ParticleSystem::Settings burst;
  burst.duration = 1.0f;
  burst.emissionRate = 0.0f;
  burst.bursts = {{0.0f, 36}};
  burst.startLifetime = {0.6f, 1.0f};
  burst.startSpeed = {3.0f, 6.0f};
  burst.drag = 2.0f;
  burst.startSize = {0.15f, 0.3f};
  burst.startColor = colors.portal;
  burst.useColorOverLifetime = true;
  burst.colorOverLifetime = FadeInOut(1.0f);
  burst.shape.kind = Engine::ParticleShape::Sphere;
  burst.shape.radius = 0.3f;
  burst.maxParticles = 36;
  AddEffect(scene, root.GetGameObject(), "Burst", {0.0f, doorHeight * 0.5f, 0.0f}, burst,
            look.wisp);

  Engine::GameObject& membrane =
      Child(scene, root.GetGameObject(), "Membrane", {0.0f, doorHeight * 0.5f, 0.0f});
  AddMesh(membrane, Engine::Primitives::Quad(doorWidth, doorHeight), look.membrane[size_t(team)]);
  root.GetGameObject().SetActive(false);
  return root;
}

// The number over a portal: the crystals its team still has to bring, white on the team's colour
// so a glance tells whose portal it is. The text lives on `canvas` (the interface draws in screen
// space only); the anchor and the displayer stay on the portal, so they keep listening while the
// label is out of view.
void AddCostLabel(Engine::Scene& scene, Engine::GameObject& portal, Engine::GameObject& canvas,
                  Mazes::Portals::PortalData& data, Engine::Rgba teamColor, float height) {
  Engine::GameObject& element = scene.CreateObject(portal.Name() + " Cost");
  element.GetTransform().SetParent(&canvas.GetTransform(), false);
  auto& rect = element.AddComponent<Engine::RectTransform>();
  rect.SetSizeDelta({220.0f, 96.0f});
  // Sits on the point, so it never covers the crest it names.
  rect.SetPivot({0.5f, 0.0f});
  auto& text = element.AddComponent<Engine::Text>();
  text.SetFontSize(76.0f);
  text.SetColor({1.0f, 1.0f, 1.0f, 1.0f});
  text.SetOutline(teamColor, 7.0f);
  text.SetRaycastTarget(false);

  Engine::GameObject& anchor = Child(scene, portal, "CostLabel", {0.0f, height, 0.0f});
  auto& follow = anchor.AddComponent<Engine::WorldAnchor>();
  follow.SetElement(&rect);
  auto& displayer = anchor.AddComponent<Mazes::Portals::PortalCostDisplayer>();
  displayer.SetDisplay(&text);
  displayer.SetData(&data);
}

// One team's portal against the back wall of its cell, its doorway facing the pay point. The
// frame is six parts that build up from the feet (posts in two blocks each, the lintel, the
// crest); the threshold and the pay pad show the team's colour from the start.
Mazes::Portals::Portal& BuildPortal(Engine::Scene& scene, Engine::GameObject& root,
                                    Engine::GameObject& labels, const MazeMap::PortalCells& cells,
                                    int team, float cell, const ContentSet& data,
                                    const PortalLook& look) {
  Engine::GameObject& p =
      Child(scene, root, std::string("Portal ") + kTeamNames[team], cells.portal);
  p.SetLayer(Layers::kPortalZones);
  auto& portalData = p.AddComponent<Mazes::Portals::PortalData>();
  portalData.SetTeam(static_cast<General::Team>(team));
  auto& portal = p.AddComponent<Mazes::Portals::Portal>();
  // Closed until paid: the passing zone starts switched off.
  auto& zone = AddBox(p, {0.0f, kPortalHeight * 0.5f, 0.0f}, {cell, kPortalHeight, cell}, true);
  zone.SetEnabled(false);
  Engine::GameObject& pay = Child(scene, p, "PayPoint", cells.payPoint - cells.portal);
  pay.SetLayer(Layers::kPortalZones);
  AddBox(pay, {0.0f, 0.5f, 0.0f}, {cell * 0.9f, 1.0f, cell * 0.9f}, true);
  std::vector<Engine::Renderer*> colorParts;
  auto colored = [&](Engine::GameObject& object, Engine::MeshPtr mesh,
                     Engine::SurfaceFinish finish = Engine::SurfaceFinish::Matte) {
    AddMesh(object, std::move(mesh), look.neutral, finish);
    colorParts.push_back(object.GetComponent<Engine::MeshRenderer>());
  };
  colored(Child(scene, pay, "Pad", {0.0f, 0.02f, 0.0f}),
          Engine::Primitives::Ring(cell * 0.3f, cell * 0.42f, 32));
  colored(Child(scene, p, "Threshold", {0.0f, 0.06f, 0.0f}),
          Engine::Primitives::Box({cell + 0.3f, 0.12f, 0.7f}));

  const float postX = cell * 0.425f;
  const float postWidth = 0.3f;
  const float block = kPortalHeight * 0.5f;
  const float doorWidth = 2.0f * postX - postWidth;
  Engine::GameObject& take = Child(scene, p, "TakePoint", {0.0f, kPortalHeight * 0.85f, 0.0f});
  Engine::GameObject& frame = Child(scene, p, "Frame", Engine::Vec3{0.0f});
  Engine::GameObject& ghost = Child(scene, p, "FrameGhost", Engine::Vec3{0.0f});
  // Child order is build-up order. Each part's ghost is a little smaller, so the built part
  // covers it whole instead of fighting it for the same surface.
  auto part = [&](const char* name, Engine::Vec3 at, Engine::MeshPtr mesh,
                  Engine::SurfaceFinish finish = Engine::SurfaceFinish::Matte) {
    colored(Child(scene, frame, name, at), mesh, finish);
    Engine::GameObject& outline = Child(scene, ghost, name, at);
    outline.GetTransform().SetLocalScale(Engine::Vec3{0.96f});
    AddMesh(outline, std::move(mesh), look.ghost[size_t(team)], finish);
  };
  for (int level = 0; level < 2; ++level)
    for (float side : {-1.0f, 1.0f})
      part("Post", {side * postX, block * (float(level) + 0.5f), 0.0f},
           Engine::Primitives::Box({postWidth, block, 0.45f}));
  part("Lintel", {0.0f, kPortalHeight + 0.15f, 0.0f},
       Engine::Primitives::Box({cell + 0.3f, 0.3f, 0.4f}));
  part("Crest", {0.0f, kPortalHeight + 0.3f, 0.0f}, look.crest, Engine::SurfaceFinish::Glossy);
  CrystalTemplates::AddPortalPayment(scene, p, portalData, pay, take.GetTransform(), frame,
                                     data.crystals);

  const ContentSet::PortalColors& own = data.teams[size_t(team)].portal;
  Mazes::Portals::PortalAppearance& appearance = portal.Appearance();
  appearance.SetColorParts(std::move(colorParts));
  appearance.SetMagicZone(
      &AddEffect(scene, p, "MagicZone", {0.0f, 0.12f, 0.0f}, MagicZone(doorWidth), look.wisp));
  appearance.SetDust(&AddEffect(scene, p, "Dust", {0.0f, 0.1f, 0.0f}, Dust(), look.wisp));
  appearance.SetGlow(&AddEffect(scene, p, "Glow", {0.0f, block, 0.0f}, Glow(), look.wisp));
  std::array<Engine::ParticleSystem*, General::kTeamCount> open{};
  for (int t = 0; t < General::kTeamCount; ++t)
    open[size_t(t)] =
        &AddOpenEffect(scene, p, t, data.teams[size_t(t)].portal, look, doorWidth, kPortalHeight);
  appearance.SetActiveEffects(open);
  portal.EffectController().SetInactiveEffect(
      &AddEffect(scene, p, "SealedEffect", {0.0f, block, 0.0f},
                 Sealed(doorWidth, kPortalHeight - 0.2f), look.spark));

  AddCostLabel(scene, p, labels, portalData, own.portal, kPortalHeight + 0.9f);
  portal.SetData(&portalData);
  portal.SetTrigger(&zone);
  portal.SetPayPoint(&pay.GetTransform());
  return portal;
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
  _footprint = ParticipantTemplates::MakeFootprint(_data);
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
        Lit("Stickman " + team, c.stickman.stickman), c.stickman.footPrint,
        c.stickman.dieEffectMain, c.stickman.dieEffectTrail, c.stickman.dieEffectBlood,
        c.stickman.spawnEffectMain, c.stickman.spawnEffectVertical, c.stickman.spawnEffectNova,
        c.stickman.spawnEffectSpikes, c.stickman.spawnEffectGlow);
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
  const PortalLook portalLook = MakePortalLook(m.name, _data, _pointMaterial);
  return std::make_unique<Engine::TemplateOf<Mazes::Maze>>(
      "Maze " + m.name,
      [data, maze, floor, wall, wallTop, portalLook](Engine::Scene& scene) -> Mazes::Maze& {
        const MazeMap& map = maze->map;
        Engine::GameObject& root = scene.CreateObject("Maze " + maze->name);
        auto& component = root.AddComponent<Mazes::Maze>();
        auto& crystals = root.AddComponent<Mazes::Crystals::CrystalManager>();
        auto& respawn = root.AddComponent<Mazes::Portals::RespawnManager>();

        const Engine::Vec3 floorSize{float(map.Width()) * map.CellSize(), 0.1f,
                                     float(map.Height()) * map.CellSize()};
        Engine::GameObject& floorObject = Child(scene, root, "Floor", {0.0f, -0.05f, 0.0f});
        floorObject.SetLayer(Layers::kFloor);
        AddBox(floorObject, Engine::Vec3{0.0f}, floorSize, false);
        floorObject.AddComponent<Engine::NavMeshSource>().SetBox(
            Engine::Vec3{0.0f}, floorSize, Engine::NavMeshSourceRole::Walkable);
        AddMesh(floorObject, Engine::Primitives::Box(floorSize), floor);

        Engine::GameObject& walls = Child(scene, root, "Walls", Engine::Vec3{0.0f});
        int index = 0;
        for (const MazeMap::Box& box : map.WallBoxes(data->wallHeight)) {
          Engine::GameObject& w =
              Child(scene, walls, "Wall " + std::to_string(index++), box.center);
          w.SetLayer(Layers::kWalls);
          AddBox(w, Engine::Vec3{0.0f}, box.size, false);
          w.AddComponent<Engine::NavMeshSource>().SetBox(Engine::Vec3{0.0f}, box.size,
                                                         Engine::NavMeshSourceRole::Obstacle);
          AddMesh(w, Engine::Primitives::Box(box.size), wall, Engine::SurfaceFinish::CappedWall);
          // A darker cap so the maze reads from above.
          Engine::GameObject& top = Child(scene, w, "Top", {0.0f, box.size.y * 0.5f + 0.03f, 0.0f});
          AddMesh(top, Engine::Primitives::Box({box.size.x, 0.06f, box.size.z}), wallTop,
                  Engine::SurfaceFinish::CappedWall);
        }

        Engine::GameObject& edges = Child(scene, root, "Edges", Engine::Vec3{0.0f});
        index = 0;
        for (const MazeMap::Box& box : map.EdgeBoxes(1.0f)) {
          Engine::GameObject& e =
              Child(scene, edges, "Edge " + std::to_string(index++), box.center);
          e.SetLayer(Layers::kEdges);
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
        // A scene root: overlay canvases ignore their parents, and the maze moves into place.
        Engine::GameObject& labels = scene.CreateObject("Portal Labels " + maze->name);
        auto& canvas = labels.AddComponent<Engine::Canvas>();
        canvas.SetSortOrder(kPortalLabelsSortOrder);
        canvas.SetScaleMode(Engine::CanvasScaleMode::ScaleWithScreenSize);
        canvas.SetReferenceResolution(data->interfaceLayout.referenceResolution);
        canvas.SetMatchWidthOrHeight(data->interfaceLayout.matchWidthOrHeight);
        for (int team = 0; team < General::kTeamCount; ++team) {
          const auto& cells = map.Portals()[size_t(team)];
          if (!cells) continue;
          portals.push_back(
              &BuildPortal(scene, root, labels, *cells, team, map.CellSize(), *data, portalLook));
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
