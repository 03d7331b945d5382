/*
 * Turns loaded content data into the templates and colour sets the game runs on. The constructor
 * keeps the data, then builds the crystal, interface, maze, monster, player, bot and footprint
 * templates from it. A maze template is a function that runs later, inside a scene, and lays out
 * floor, walls, edges, spawn points and portals from its map; BuildPortal and the helpers above it
 * make the portals. These functions keep pointers into the stored data and share materials made
 * once per template, so this object must outlive the templates' use and its data must not move or
 * change. Colour data and environment kits are made afresh at each call.
 */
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

// Indexed by the team number that BuildPortal casts to General::Team, so the order has to follow
// that enum. The names end up in object and material names.
constexpr const char* kTeamNames[General::kTeamCount] = {"PlayerTeam", "Team2", "Team3", "Team4"};
constexpr float kPortalHeight = 2.6f;
// Under the interface: the HUD and every screen draw over the portals' labels.
constexpr int kPortalLabelsSortOrder = -1;

// Makes a new material at each call. Objects share one only when the returned pointer is handed
// on, as MakeMaze does for its walls.
Engine::MaterialPtr Lit(const std::string& name, Engine::Rgba color) {
  return std::make_shared<Engine::Material>(name, Engine::ShaderKind::Lit, color);
}

Engine::GameObject& Child(Engine::Scene& scene, Engine::GameObject& parent, std::string name,
                          Engine::Vec3 localPosition) {
  Engine::GameObject& child = scene.CreateObject(std::move(name), &parent.GetTransform());
  child.GetTransform().SetLocalPosition(localPosition);
  return child;
}

// Matte surfaces get no Look component, so one is added only for a finish that differs from the
// default.
void AddMesh(Engine::GameObject& object, Engine::MeshPtr mesh, Engine::MaterialPtr material,
             Engine::SurfaceFinish finish = Engine::SurfaceFinish::Matte) {
  object.AddComponent<Engine::MeshFilter>().SetMesh(std::move(mesh));
  object.AddComponent<Engine::MeshRenderer>().SetSharedMaterial(std::move(material));
  if (finish != Engine::SurfaceFinish::Matte) object.AddComponent<Engine::Look>().SetFinish(finish);
}

// The centre is relative to the object, so callers that place the object itself at the middle of
// its box pass zero.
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
  Engine::MaterialPtr Neutral;
  Engine::MaterialPtr Wisp;   // alpha-blended soft discs: reads on the pale floors
  Engine::MaterialPtr Spark;  // additive sparkles
  std::array<Engine::MaterialPtr, General::kTeamCount> Membrane;
  // The outline of the frame still to be built, so a portal with nothing paid reads as one.
  std::array<Engine::MaterialPtr, General::kTeamCount> Ghost;
  Engine::MeshPtr Crest;
};

// Runs once per maze template, not per portal. The maze function captures the result, so the
// portals of each maze built from that template share these materials and the crest mesh.
PortalLook MakePortalLook(const std::string& maze, const ContentSet& data,
                          const Engine::MaterialPtr& neutral) {
  PortalLook look;
  look.Neutral = neutral;
  look.Wisp = std::make_shared<Engine::Material>(
      maze + " Portal Wisp", Engine::ShaderKind::Transparent, Engine::Rgba{1.0f, 1.0f, 1.0f, 1.0f});
  look.Spark = std::make_shared<Engine::Material>(
      maze + " Portal Spark", Engine::ShaderKind::Additive, Engine::Rgba{1.0f, 1.0f, 1.0f, 1.0f});
  // The team's colour comes from the data, but its alpha is set here: 0.55 for the membrane, and a
  // fainter 0.4 for the ghost below.
  for (int team = 0; team < General::kTeamCount; ++team)
    look.Membrane[size_t(team)] = std::make_shared<Engine::Material>(
        maze + " Portal Membrane " + kTeamNames[team], Engine::ShaderKind::Transparent,
        data.Teams[size_t(team)].Portal.Portal.WithAlpha(0.55f));
  for (int team = 0; team < General::kTeamCount; ++team)
    look.Ghost[size_t(team)] = std::make_shared<Engine::Material>(
        maze + " Portal Ghost " + kTeamNames[team], Engine::ShaderKind::Transparent,
        data.Teams[size_t(team)].Portal.Portal.WithAlpha(0.4f));
  look.Crest = Engine::Primitives::Crystal(0.28f, 0.7f);
  return look;
}

// The colour keys stay white, so the gradient carries only the fade. Alpha peaks at 30 percent of
// a particle's life, which is 0.6 s into a life of 2 s, and is back to zero at the end, so
// particles do not pop in or out.
Engine::ColorGradient FadeInOut(float peakAlpha) {
  return Engine::ColorGradient({{0.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
                               {{0.0f, 0.0f}, {0.3f, peakAlpha}, {1.0f, 0.0f}});
}

// The effect sits on its own child object, so it follows its parent's place and is switched on and
// off with it.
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
  s.Looping = true;
  s.PlayOnEnable = true;
  s.Duration = 2.0f;
  s.EmissionRate = 22.0f;
  s.StartLifetime = {1.4f, 2.0f};
  s.StartSpeed = {0.5f, 1.1f};
  s.StartSize = {0.25f, 0.45f};
  s.UseColorOverLifetime = true;
  s.ColorOverLifetime = FadeInOut(0.8f);
  s.shape.Kind = Engine::ParticleShape::Box;
  s.shape.BoxSize = {doorWidth, 0.05f, 0.5f};
  // 22 particles a second living 1.7 s on average keep about 37 alive, just under this cap. A
  // higher rate or longer life needs a higher cap to show.
  s.MaxParticles = 40;
  return s;
}

Engine::ParticleSystem::Settings Dust() {
  Engine::ParticleSystem::Settings s;
  s.Looping = true;
  s.PlayOnEnable = true;
  s.Duration = 2.0f;
  s.EmissionRate = 10.0f;
  s.StartLifetime = {1.5f, 2.5f};
  s.StartSpeed = {0.1f, 0.35f};
  s.StartSize = {0.07f, 0.13f};
  // Slightly negative, so the motes drift up instead of settling on the floor.
  s.GravityModifier = -0.02f;
  s.UseColorOverLifetime = true;
  s.ColorOverLifetime = FadeInOut(1.0f);
  s.shape.Kind = Engine::ParticleShape::Circle;
  s.shape.Radius = 1.1f;
  // Even at the longest life of 2.5 s, 10 a second make 25 alive, so the cap leaves room.
  s.MaxParticles = 30;
  return s;
}

// A slow breathing halo in the doorway.
Engine::ParticleSystem::Settings Glow() {
  Engine::ParticleSystem::Settings s;
  s.Looping = true;
  s.PlayOnEnable = true;
  s.Duration = 1.0f;
  s.EmissionRate = 2.5f;
  s.StartLifetime = {1.2f, 1.6f};
  // With no speed and a tiny emitter the discs stay stacked in one place. A new one starts every
  // 0.4 s while older ones fade, and this overlap makes the halo swell and sink.
  s.StartSpeed = {0.0f, 0.0f};
  s.StartSize = {1.6f, 1.9f};
  s.UseColorOverLifetime = true;
  s.ColorOverLifetime = FadeInOut(1.0f);
  s.shape.Kind = Engine::ParticleShape::Sphere;
  s.shape.Radius = 0.05f;
  s.MaxParticles = 5;
  return s;
}

// Pale motes hanging in the sealed doorway until the portal opens.
Engine::ParticleSystem::Settings Sealed(float doorWidth, float doorHeight) {
  Engine::ParticleSystem::Settings s;
  s.Looping = true;
  s.PlayOnEnable = true;
  s.Duration = 1.0f;
  s.EmissionRate = 10.0f;
  s.StartLifetime = {1.0f, 2.0f};
  s.StartSpeed = {0.05f, 0.2f};
  s.StartSize = {0.08f, 0.14f};
  s.StartColor = {1.0f, 1.0f, 1.0f, 0.9f};
  s.UseColorOverLifetime = true;
  s.ColorOverLifetime = FadeInOut(1.0f);
  s.shape.Kind = Engine::ParticleShape::Box;
  // As thin as a sheet, so the motes start in the plane of the doorway.
  s.shape.BoxSize = {doorWidth, doorHeight, 0.1f};
  s.MaxParticles = 24;
  return s;
}

// The open portal of one team: a column of its colour streaming up through the doorway, a burst
// as it opens and a coloured membrane filling the frame. Switched off in the template; the
// portal's effect controller switches its own team's one on.
Engine::ParticleSystem& AddOpenEffect(Engine::Scene& scene, Engine::GameObject& portal, int team,
                                      const ContentSet::PortalColors& colors,
                                      const PortalLook& look, float doorWidth, float doorHeight) {
  Engine::ParticleSystem::Settings stream;
  stream.Looping = true;
  stream.Duration = 1.0f;
  stream.EmissionRate = 30.0f;
  stream.StartLifetime = {1.0f, 1.4f};
  stream.StartSpeed = {1.5f, 2.5f};
  stream.StartSize = {0.15f, 0.3f};
  stream.UseColorOverLifetime = true;
  // The fade comes from the team's own gradient here, not from FadeInOut, so its alpha keys in the
  // data decide how the stream appears and vanishes.
  stream.ColorOverLifetime = colors.PortalOpenZone;
  stream.shape.Kind = Engine::ParticleShape::Box;
  stream.shape.BoxSize = {doorWidth, 0.1f, 0.2f};
  stream.MaxParticles = 60;
  Engine::ParticleSystem& root =
      AddEffect(scene, portal, std::string("OpenEffect ") + kTeamNames[team], {0.0f, 0.05f, 0.0f},
                stream, look.Wisp);

  Engine::ParticleSystem::Settings burst;
  burst.Duration = 1.0f;
  burst.EmissionRate = 0.0f;
  // With a rate of zero, the whole burst comes from this one entry: 36 particles at time 0.
  // MaxParticles below is the same number, so a larger burst needs both raised.
  burst.Bursts = {{0.0f, 36}};
  burst.StartLifetime = {0.6f, 1.0f};
  burst.StartSpeed = {3.0f, 6.0f};
  burst.Drag = 2.0f;
  burst.StartSize = {0.15f, 0.3f};
  burst.StartColor = colors.Portal;
  burst.UseColorOverLifetime = true;
  burst.ColorOverLifetime = FadeInOut(1.0f);
  burst.shape.Kind = Engine::ParticleShape::Sphere;
  burst.shape.Radius = 0.3f;
  burst.MaxParticles = 36;
  // Burst and membrane are children of the stream's object, so switching that one object shows or
  // hides the three together.
  AddEffect(scene, root.GetGameObject(), "Burst", {0.0f, doorHeight * 0.5f, 0.0f}, burst,
            look.Wisp);

  Engine::GameObject& membrane =
      Child(scene, root.GetGameObject(), "Membrane", {0.0f, doorHeight * 0.5f, 0.0f});
  AddMesh(membrane, Engine::Primitives::Quad(doorWidth, doorHeight), look.Membrane[size_t(team)]);
  // Done last, once the children are in place; it turns them off along with the root.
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
  // Keeps the number from catching pointer input meant for what lies behind it.
  text.SetRaycastTarget(false);

  // The anchor is a child of the portal, so it moves with the maze. It links the two halves: it
  // takes its place from the portal and steers the text element on the canvas.
  Engine::GameObject& anchor = Child(scene, portal, "CostLabel", {0.0f, height, 0.0f});
  auto& follow = anchor.AddComponent<Engine::WorldAnchor>();
  follow.SetElement(&rect);
  auto& displayer = anchor.AddComponent<Mazes::Portals::PortalCostDisplayer>();
  // The displayer is given both ends here: the text it writes to and the portal data it reads the
  // cost from.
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
  // Takes the cell's position within the maze, since the portal is a child of the maze root.
  Engine::GameObject& p =
      Child(scene, root, std::string("Portal ") + kTeamNames[team], cells.Portal);
  p.SetLayer(Layers::kPortalZones);
  auto& portalData = p.AddComponent<Mazes::Portals::PortalData>();
  portalData.SetTeam(static_cast<General::Team>(team));
  auto& portal = p.AddComponent<Mazes::Portals::Portal>();
  // Closed until paid: the passing zone starts switched off.
  auto& zone = AddBox(p, {0.0f, kPortalHeight * 0.5f, 0.0f}, {cell, kPortalHeight, cell}, true);
  // Only the collider is off; the object stays active, so the portal's components and effects keep
  // running while it is closed.
  zone.SetEnabled(false);
  // The pay point is a child of the portal, so its cell is turned into an offset: a portal at (4,
  // 0, 6) and a pay cell at (4, 0, 4) give (0, 0, -2). This holds because the portal is neither
  // turned nor scaled against the maze root.
  Engine::GameObject& pay = Child(scene, p, "PayPoint", cells.PayPoint - cells.Portal);
  pay.SetLayer(Layers::kPortalZones);
  // Has to exist before AddPortalPayment below, which expects the trigger box on the pay point. It
  // is a little smaller than the cell, so a participant in the next cell does not touch it.
  AddBox(pay, {0.0f, 0.5f, 0.0f}, {cell * 0.9f, 1.0f, cell * 0.9f}, true);
  std::vector<Engine::Renderer*> colorParts;
  // Adds a mesh in the neutral material and records its renderer, so the portal can recolour it
  // later. Ghost parts go through AddMesh directly and so keep their translucent material.
  auto colored = [&](Engine::GameObject& object, Engine::MeshPtr mesh,
                     Engine::SurfaceFinish finish = Engine::SurfaceFinish::Matte) {
    AddMesh(object, std::move(mesh), look.Neutral, finish);
    colorParts.push_back(object.GetComponent<Engine::MeshRenderer>());
  };
  colored(Child(scene, pay, "Pad", {0.0f, 0.02f, 0.0f}),
          Engine::Primitives::Ring(cell * 0.3f, cell * 0.42f, 32));
  colored(Child(scene, p, "Threshold", {0.0f, 0.06f, 0.0f}),
          Engine::Primitives::Box({cell + 0.3f, 0.12f, 0.7f}));

  // Distance from the doorway's middle to the centre of a post. For a cell of 2 this is 0.85, and
  // doorWidth below, the gap between the posts' inner faces, is 2 * 0.85 - 0.3 = 1.4.
  const float postX = cell * 0.425f;
  const float postWidth = 0.3f;
  // Half the portal's height, so two blocks stacked on each side end exactly where the lintel
  // starts.
  const float block = kPortalHeight * 0.5f;
  const float doorWidth = 2.0f * postX - postWidth;
  Engine::GameObject& take = Child(scene, p, "TakePoint", {0.0f, kPortalHeight * 0.85f, 0.0f});
  Engine::GameObject& frame = Child(scene, p, "Frame", Engine::Vec3{0.0f});
  Engine::GameObject& ghost = Child(scene, p, "FrameGhost", Engine::Vec3{0.0f});
  // Child order is build-up order. Each part's ghost is a little smaller, so the built part
  // covers it whole instead of fighting it for the same surface.
  auto part = [&](const char* name, Engine::Vec3 at, Engine::MeshPtr mesh,
                  Engine::SurfaceFinish finish = Engine::SurfaceFinish::Matte) {
    // The mesh is copied here and moved into the ghost below. The order matters, because after the
    // move `mesh` is empty.
    colored(Child(scene, frame, name, at), mesh, finish);
    Engine::GameObject& outline = Child(scene, ghost, name, at);
    outline.GetTransform().SetLocalScale(Engine::Vec3{0.96f});
    AddMesh(outline, std::move(mesh), look.Ghost[size_t(team)], finish);
  };
  // Gives the order lower left, lower right, upper left, upper right, so both sides rise together.
  // The block centres lie at 0.65 and 1.95 and the posts end at 2.6.
  for (int level = 0; level < 2; ++level)
    for (float side : {-1.0f, 1.0f})
      part("Post", {side * postX, block * (float(level) + 0.5f), 0.0f},
           Engine::Primitives::Box({postWidth, block, 0.45f}));
  // With a height of 0.3 and its centre 0.15 above the posts, the lintel rests on their tops, from
  // 2.6 to 2.9. The crest is placed at 2.9, on top of it.
  part("Lintel", {0.0f, kPortalHeight + 0.15f, 0.0f},
       Engine::Primitives::Box({cell + 0.3f, 0.3f, 0.4f}));
  part("Crest", {0.0f, kPortalHeight + 0.3f, 0.0f}, look.Crest, Engine::SurfaceFinish::Glossy);
  // Called once the frame has its six parts, because the builder treats the frame's children as
  // its steps. A part added later would not belong to the build-up this call is given.
  CrystalTemplates::AddPortalPayment(scene, p, portalData, pay, take.GetTransform(), frame,
                                     data.Crystals);

  const ContentSet::PortalColors& own = data.Teams[size_t(team)].Portal;
  Mazes::Portals::PortalAppearance& appearance = portal.Appearance();
  // The list is moved away here, so `colored` must not be used after this line. It holds eight
  // renderers: the pad, the threshold and the six frame parts.
  appearance.SetColorParts(std::move(colorParts));
  appearance.SetMagicZone(
      &AddEffect(scene, p, "MagicZone", {0.0f, 0.12f, 0.0f}, MagicZone(doorWidth), look.Wisp));
  appearance.SetDust(&AddEffect(scene, p, "Dust", {0.0f, 0.1f, 0.0f}, Dust(), look.Wisp));
  appearance.SetGlow(&AddEffect(scene, p, "Glow", {0.0f, block, 0.0f}, Glow(), look.Wisp));
  std::array<Engine::ParticleSystem*, General::kTeamCount> open{};
  // The index is the team number, both in the data and in the array handed to the appearance, so a
  // null slot does not occur.
  for (int t = 0; t < General::kTeamCount; ++t)
    open[size_t(t)] =
        &AddOpenEffect(scene, p, t, data.Teams[size_t(t)].Portal, look, doorWidth, kPortalHeight);
  appearance.SetActiveEffects(open);
  portal.EffectController().SetInactiveEffect(
      &AddEffect(scene, p, "SealedEffect", {0.0f, block, 0.0f},
                 Sealed(doorWidth, kPortalHeight - 0.2f), look.Spark));

  // The label gets the portal's own team colour as its outline and floats 0.9 above the posts,
  // clear of the crest's foot at 0.3 above them.
  AddCostLabel(scene, p, labels, portalData, own.Portal, kPortalHeight + 0.9f);
  // The portal gets pointers to components on its own object and on its pay point child, which
  // live in the same scene and hang under the portal.
  portal.SetData(&portalData);
  portal.SetTrigger(&zone);
  portal.SetPayPoint(&pay.GetTransform());
  return portal;
}

}  // namespace

// The order is part of the contract. The data comes first, since the templates made below refer to
// it in place, and _pointMaterial must exist before MakeMaze, which passes it to the portals as
// their neutral look.
GameContent::GameContent(ContentSet content) : _data(std::move(content)) {
  _crystals = std::make_unique<CrystalTemplates>(_data.Crystals);
  _interface = std::make_unique<InterfaceTemplates>(_data.interfaceLayout);
  _pointMaterial = Lit("Point", {1.0f, 1.0f, 1.0f, 1.0f});
  for (const ContentSet::MazeTemplate& maze : _data.Mazes) _mazes.push_back(MakeMaze(maze));
  for (const ContentSet::MonsterTemplate& monster : _data.Monsters)
    _monsters.push_back(MakeMonster(monster));
  _player = MakePlayer();
  _bot = MakeBot();
  _footprint = ParticipantTemplates::MakeFootprint(_data);
}

// Plain pointers in the order of the data's maze list. The templates stay owned by this object, so
// the pointers must not be kept longer than it lives.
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

// One entry per team, at the team's own index. The materials are new at each call, so a caller
// that wants its objects to share them should ask once and keep the result.
std::array<General::ColorData, General::kTeamCount> GameContent::ColorDatas() const {
  std::array<General::ColorData, General::kTeamCount> out{};
  for (size_t i = 0; i < out.size(); ++i) {
    const ContentSet::TeamColors& c = _data.Teams[i];
    const std::string team = kTeamNames[i];
    General::StickmanColors stickman(
        Lit("Stickman " + team, c.Stickman.Stickman), c.Stickman.FootPrint,
        c.Stickman.DieEffectMain, c.Stickman.DieEffectTrail, c.Stickman.DieEffectBlood,
        c.Stickman.SpawnEffectMain, c.Stickman.SpawnEffectVertical, c.Stickman.SpawnEffectNova,
        c.Stickman.SpawnEffectSpikes, c.Stickman.SpawnEffectGlow);
    General::PortalColors portal(Lit("Portal " + team, c.Portal.Portal), c.Portal.PortalOpenZone,
                                 c.Portal.Dust, c.Portal.Glow);
    out[i] = General::ColorData(std::move(stickman), std::move(portal));
  }
  return out;
}

std::vector<General::EnvironmentColorKit> GameContent::EnvironmentKits() const {
  std::vector<General::EnvironmentColorKit> out;
  for (const ContentSet::EnvironmentKit& kit : _data.EnvironmentKits) {
    auto sky = std::make_shared<Engine::Material>("Sky " + kit.Name, Engine::ShaderKind::Sky);
    // The horizon colour fills the third slot as well, so the sky runs from the top colour to the
    // horizon's and stays there.
    sky->SetSkyColors(kit.SkyTop, kit.SkyHorizon, kit.SkyHorizon);
    out.emplace_back(std::move(sky), kit.Shadows, Lit("Buildings " + kit.Name, kit.Buildings));
  }
  return out;
}

std::unique_ptr<Engine::Template> GameContent::MakeMaze(const ContentSet::MazeTemplate& m) const {
  // The function below runs later, whenever a maze is built, so it captures pointers into the
  // stored data. Here `m` is an element of _data.Mazes; a temporary would leave the function with
  // a dangling pointer.
  const ContentSet* data = &_data;
  const ContentSet::MazeTemplate* maze = &m;
  const Engine::MaterialPtr floor = Lit(m.Name + " Floor", m.FloorColor);
  const Engine::MaterialPtr wall = Lit(m.Name + " Wall", m.WallColor);
  const Engine::MaterialPtr wallTop = Lit(m.Name + " Wall Top", m.WallTopColor);
  // Made outside the function and captured by value, like the floor and wall materials. Building
  // the same maze twice therefore reuses these materials instead of making new ones.
  const PortalLook portalLook = MakePortalLook(m.Name, _data, _pointMaterial);
  return std::make_unique<Engine::TemplateOf<Mazes::Maze>>(
      "Maze " + m.Name,
      [data, maze, floor, wall, wallTop, portalLook](Engine::Scene& scene) -> Mazes::Maze& {
        const MazeMap& map = maze->Map;
        Engine::GameObject& root = scene.CreateObject("Maze " + maze->Name);
        auto& component = root.AddComponent<Mazes::Maze>();
        auto& crystals = root.AddComponent<Mazes::Crystals::CrystalManager>();
        auto& respawn = root.AddComponent<Mazes::Portals::RespawnManager>();

        // The box is 0.1 thick and its object sits at -0.05, so the walking surface is exactly at
        // height 0. A map 10 cells wide with cells of 2 gives a floor 20 wide, centred on the maze
        // root.
        const Engine::Vec3 floorSize{float(map.Width()) * map.CellSize(), 0.1f,
                                     float(map.Height()) * map.CellSize()};
        Engine::GameObject& floorObject = Child(scene, root, "Floor", {0.0f, -0.05f, 0.0f});
        floorObject.SetLayer(Layers::kFloor);
        AddBox(floorObject, Engine::Vec3{0.0f}, floorSize, false);
        // The same box serves collision, navigation and drawing, so what is seen, stood on and
        // walked by agents agrees. A change of size has to reach all three.
        floorObject.AddComponent<Engine::NavMeshSource>().SetBox(
            Engine::Vec3{0.0f}, floorSize, Engine::NavMeshSourceRole::Walkable);
        AddMesh(floorObject, Engine::Primitives::Box(floorSize), floor);

        Engine::GameObject& walls = Child(scene, root, "Walls", Engine::Vec3{0.0f});
        int index = 0;
        for (const MazeMap::Box& box : map.WallBoxes(data->WallHeight)) {
          Engine::GameObject& w =
              Child(scene, walls, "Wall " + std::to_string(index++), box.Center);
          w.SetLayer(Layers::kWalls);
          AddBox(w, Engine::Vec3{0.0f}, box.Size, false);
          // Marks the wall for the navigation mesh; the collider alone tells that mesh nothing
          // here, as the separate source on the floor shows.
          w.AddComponent<Engine::NavMeshSource>().SetBox(Engine::Vec3{0.0f}, box.Size,
                                                         Engine::NavMeshSourceRole::Obstacle);
          AddMesh(w, Engine::Primitives::Box(box.Size), wall, Engine::SurfaceFinish::CappedWall);
          // A darker cap so the maze reads from above.
          Engine::GameObject& top = Child(scene, w, "Top", {0.0f, box.Size.y * 0.5f + 0.03f, 0.0f});
          // The cap is 0.06 thick and centred 0.03 above the wall, so it rests on top: for a box 2
          // high it spans 1.00 to 1.06 above the wall's centre. It has no collider or navigation
          // source and is there for the eye alone.
          AddMesh(top, Engine::Primitives::Box({box.Size.x, 0.06f, box.Size.z}), wallTop,
                  Engine::SurfaceFinish::CappedWall);
        }

        Engine::GameObject& edges = Child(scene, root, "Edges", Engine::Vec3{0.0f});
        index = 0;
        // Edges get a collider on their own layer but no mesh and no navigation source, so they
        // are unseen and leave the walkable area as it is.
        for (const MazeMap::Box& box : map.EdgeBoxes(1.0f)) {
          Engine::GameObject& e =
              Child(scene, edges, "Edge " + std::to_string(index++), box.Center);
          e.SetLayer(Layers::kEdges);
          AddBox(e, Engine::Vec3{0.0f}, box.Size, false);
        }

        // Makes one empty child per position under a named group and returns their transforms in
        // the map's order. They move with the maze, unlike plain coordinates. An empty list still
        // makes the group and returns no points.
        auto points = [&](const char* group, const std::vector<Engine::Vec3>& where) {
          Engine::GameObject& g = Child(scene, root, group, Engine::Vec3{0.0f});
          std::vector<Engine::Transform*> out;
          for (size_t i = 0; i < where.size(); ++i)
            out.push_back(&Child(scene, g, "Point " + std::to_string(i), where[i]).GetTransform());
          return out;
        };
        crystals.SetPoints(points("CrystalPoints", map.CrystalPoints()));
        crystals.SetFillingPercent(maze->FillingPercent);
        crystals.SetSpawnDelays(maze->MinSpawnDelay, maze->MaxSpawnDelay);
        respawn.SetRespawnPoints(points("RespawnPoints", map.RespawnPoints()));
        respawn.SetRespawnDelay(maze->RespawnDelay);
        respawn.SetDistanceToParticipants(maze->DistanceToParticipants);

        // Added to the three monster points, so a monster starts above the floor by the height set
        // in the data.
        const Engine::Vec3 drop{0.0f, data->MonsterDropHeight, 0.0f};
        component.SetMonsterSpawnPoint(
            &Child(scene, root, "MonsterPoint", map.MonsterPoint() + drop).GetTransform());
        Engine::GameObject& pair = Child(scene, root, "MonsterPoints", Engine::Vec3{0.0f});
        // Two separate points for a pair of monsters, kept in the map's order; the single point
        // above is independent of them.
        component.SetMonsterSpawnPoints(
            {&Child(scene, pair, "Point 0", map.MonsterPairPoints()[0] + drop).GetTransform(),
             &Child(scene, pair, "Point 1", map.MonsterPairPoints()[1] + drop).GetTransform()});

        std::vector<Mazes::Portals::Portal*> portals;
        // A scene root: overlay canvases ignore their parents, and the maze moves into place.
        Engine::GameObject& labels = scene.CreateObject("Portal Labels " + maze->Name);
        auto& canvas = labels.AddComponent<Engine::Canvas>();
        canvas.SetSortOrder(kPortalLabelsSortOrder);
        canvas.SetScaleMode(Engine::CanvasScaleMode::ScaleWithScreenSize);
        // Takes the interface's own reference size and match value, so the labels scale with the
        // screen as the rest of the interface does.
        canvas.SetReferenceResolution(data->interfaceLayout.ReferenceResolution);
        canvas.SetMatchWidthOrHeight(data->interfaceLayout.MatchWidthOrHeight);
        for (int team = 0; team < General::kTeamCount; ++team) {
          const auto& cells = map.Portals()[size_t(team)];
          // A map may leave out a team's portal. The list then has fewer entries than there are
          // teams, so its index is not a team number; the team is kept in each portal's data.
          if (!cells) continue;
          portals.push_back(
              &BuildPortal(scene, root, labels, *cells, team, map.CellSize(), *data, portalLook));
        }
        // Handed over after the loop because the list is moved, and the component then holds the
        // complete set.
        component.SetPortals(std::move(portals));
        component.SetParticipantBeginDelay(maze->ParticipantBeginDelay);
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
  // The bot's crystal hook goes through BotParts first, while the player template takes the hook
  // directly. A change to ParticipantCrystals reaches both.
  return ParticipantTemplates::MakeBot(_data, BotTemplates::BotParts(_data, ParticipantCrystals()));
}

ParticipantTemplates::PartsHook GameContent::ParticipantCrystals() const {
  // Captures the address of the crystal data rather than a copy. The hook runs when a participant
  // is built, so this object has to be alive, and in the same place, at that time.
  const CrystalData* crystals = &_data.Crystals;
  return [crystals](Engine::Scene& scene, Engine::GameObject& root,
                    Participants::Participant& participant) {
    CrystalTemplates::AddParticipantCrystals(scene, root, participant, *crystals);
  };
}

}  // namespace Content
