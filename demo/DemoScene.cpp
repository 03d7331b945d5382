/*
 * Fills a scene with fixed set dressing from engine components plus three small ones of its own
 * that animate by frame time. DemoScene::Build hands the scene a builder and loads it; the
 * builder, BuildScene, sets light and sky, then lays out floor, walls, portals, figures, crystals,
 * effects, monsters, camera and HUD through the helpers above it. Nothing here reacts to play:
 * positions, HUD texts and fill amounts are constants or computed from an index. Several later
 * steps read or repeat the player's pose, so the player is made before its stack, its footprints
 * and the camera.
 */
#include "demo/DemoScene.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/Animation/Animator.h"
#include "engine/Animation/AnimatorController.h"
#include "engine/Core/Scene.h"
#include "engine/Render/Camera.h"
#include "engine/Render/Look.h"
#include "engine/Render/Material.h"
#include "engine/Render/MeshFilter.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Render/Primitives.h"
#include "engine/Render/RenderSettings.h"
#include "engine/Render/SkinnedModelRenderer.h"
#include "engine/Render/SpriteRenderer.h"
#include "engine/Render/Trail.h"
#include "engine/UI/Canvas.h"
#include "engine/UI/Image.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Text.h"

namespace Demo {

using Engine::GameObject;
using Engine::MaterialPtr;
using Engine::Rgba;
using Engine::Scene;
using Engine::ShaderKind;
using Engine::Vec2;
using Engine::Vec3;

namespace {

// Index 0 is the player's colour, and the HUD and footprints use it as well. BuildScene pairs
// entry t with portal t, and TeamColor clamps to this range, so a change in length touches all of
// them.
constexpr Rgba kTeams[4] = {{0.16f, 0.47f, 1.0f, 1.0f},
                            {1.0f, 0.27f, 0.3f, 1.0f},
                            {0.2f, 0.8f, 0.35f, 1.0f},
                            {1.0f, 0.72f, 0.1f, 1.0f}};
constexpr Rgba kFloor{0.96f, 0.91f, 0.84f, 1.0f};
constexpr Rgba kWall{0.66f, 0.8f, 0.98f, 1.0f};
constexpr Rgba kMonster{0.56f, 0.36f, 0.86f, 1.0f};

// Every call makes a separate material, even for a repeated name. Objects share one only when the
// caller keeps the pointer and passes it on, as the walls and crystals do.
MaterialPtr Make(const char* name, ShaderKind kind, Rgba color) {
  return std::make_shared<Engine::Material>(name, kind, color);
}

// The position is local to `parent`; without a parent it is the world position. Mesh and material
// are taken by value and moved on, so a caller that passes its own pointer keeps it for the next
// object.
GameObject& MeshObject(Scene& scene, const char* name, Engine::MeshPtr mesh, MaterialPtr material,
                       Vec3 position, Engine::Transform* parent = nullptr) {
  GameObject& go = scene.CreateObject(name, parent);
  go.GetTransform().SetLocalPosition(position);
  go.AddComponent<Engine::MeshFilter>().SetMesh(std::move(mesh));
  go.AddComponent<Engine::MeshRenderer>().SetSharedMaterial(std::move(material));
  return go;
}

// The smallest controller a figure can run on: a single state, numbered 0, whose clip carries the
// same name as the state and has no further content.
std::shared_ptr<Engine::AnimatorController> OneState(const char* state, float length) {
  auto c = std::make_shared<Engine::AnimatorController>();
  c->AddState(0, state, Engine::AnimationClip{state, length, true, {}});
  return c;
}

// Turns its object about the world's vertical axis and, when `bob` is above zero, floats it up and
// down by that amount around its starting height. With no bob the position is never written, so
// other code may move the object.
class Spin : public Engine::Component {
 public:
  explicit Spin(float degreesPerSecond, float bob = 0.0f) : _speed(degreesPerSecond), _bob(bob) {}
  // The rest position is read here and not in the constructor, so the object must already be in
  // place by Start; a later move of a bobbing object is overwritten by the next Update.
  void Start() override { _base = GetTransform().LocalPosition(); }
  void Update() override {
    _t += GetTime().DeltaTime();
    GetTransform().Rotate(Engine::kVec3Up, _speed * GetTime().DeltaTime(), Engine::Space::World);
    // The offset is taken from the fixed base rather than added to the last position, so it can't
    // drift. One full bob takes 2 pi / 2.5, about 2.5 seconds.
    if (_bob > 0.0f)
      GetTransform().SetLocalPosition(_base + Vec3(0.0f, _bob * std::sin(_t * 2.5f), 0.0f));
  }

 private:
  float _speed;
  float _bob;
  float _t = 0.0f;
  Vec3 _base{0.0f};
};

// Flies from one point to another in a hop, over and over: a paid crystal on its way.
class Hop : public Engine::Component {
 public:
  Hop(Vec3 from, Vec3 to) : _from(from), _to(to) {}
  void Update() override {
    _t += GetTime().DeltaTime() * 0.8f;
    // The fraction of _t is the progress of the current flight, from 0 up to but not including 1.
    // At 0.8 per second a flight lasts 1.25 seconds; _t = 2.3 means the third flight, 0.3 of the
    // way along. A drop in this value from one frame to the next marks a new flight.
    const float k = _t - std::floor(_t);
    // Each flight is a new crystal: its trail must not draw a line back to the start.
    if (k < _last)
      if (auto* trail = GetGameObject().GetComponent<Engine::Trail>()) trail->Clear();
    _last = k;
    Vec3 p = _from + (_to - _from) * k;
    // A parabola added to the straight line: zero at both ends and 3 units high at k = 0.5, where
    // 12 * 0.5 * 0.5 = 3.
    p.y += 3.0f * 4.0f * k * (1.0f - k);
    GetTransform().SetPosition(p);
  }

 private:
  Vec3 _from, _to;
  // Starts part of the way along, so the first frame already shows the crystal in the air. Since
  // _last starts at 0, that frame isn't taken for a new flight.
  float _t = 0.3f;
  float _last = 0.0f;
};

// Rewrites its view-field fan every frame, as the game's cone drawer does.
class ConeSweep : public Engine::Component {
 public:
  // `mesh` must be the one the object's MeshFilter draws, and no other cone may use it, since each
  // Update replaces its contents.
  ConeSweep(Engine::MeshPtr mesh, float range) : _mesh(std::move(mesh)), _range(range) {}
  void Update() override {
    _t += GetTime().DeltaTime();
    const int rays = 48;
    const float half = glm::radians(40.0f);
    // The vectors are members so that their storage is reused from frame to frame; clearing them
    // keeps the capacity.
    _vertices.clear();
    _triangles.clear();
    _vertices.emplace_back(0.0f, 0.02f, 0.0f);
    for (int i = 0; i <= rays; ++i) {
      // Sweeps from -40 to +40 degrees in 48 equal steps, which takes 49 rim points; angle 0
      // points along local +z. Between 0.15 and 0.45 radians, about 9 to 26 degrees, the reach is
      // cut to 55 percent: 3.575 for a range of 6.5.
      const float a = -half + 2.0f * half * static_cast<float>(i) / rays;
      // A wall clips part of the fan.
      const float reach = (a > 0.15f && a < 0.45f) ? _range * 0.55f : _range;
      _vertices.emplace_back(reach * std::sin(a), 0.02f, reach * std::cos(a));
    }
    // Vertex 0 is the tip, so rim point i is vertex i + 1. The last triangle uses vertices 0, 49
    // and 48, and 49 is the last of the 50.
    for (int i = 0; i < rays; ++i) _triangles.insert(_triangles.end(), {0, i + 2, i + 1});
    _mesh->SetVertices(_vertices);
    _mesh->SetTriangles(_triangles);
    // Swings 25 degrees to either side of 200, the yaw BuildScene gives the monsters. The angle is
    // local, so it matches the monster's heading only while the cone has no parent.
    GetTransform().SetLocalEulerAngles({0.0f, 200.0f + 25.0f * std::sin(_t * 0.7f), 0.0f});
  }

 private:
  Engine::MeshPtr _mesh;
  float _range;
  float _t = 0.0f;
  std::vector<Vec3> _vertices;
  std::vector<int32_t> _triangles;
};

// Builds a posed character in world space. The same `state` string names the Animator's state and
// the one Look ties `motion` to, so the two can't get out of step. `length` is the clip's length
// in seconds, and the material is the figure's own.
GameObject& Figure(Scene& scene, const char* name, Engine::FigureModel model, Rgba color, Vec3 at,
                   float yaw, const char* state, Engine::FigureMotion motion, float length) {
  GameObject& go = scene.CreateObject(name);
  go.GetTransform().SetPosition(at);
  go.GetTransform().SetEulerAngles({0.0f, yaw, 0.0f});
  go.AddComponent<Engine::Animator>(OneState(state, length));
  go.AddComponent<Engine::SkinnedModelRenderer>().SetSharedMaterial(
      Make(name, ShaderKind::Lit, color));
  auto& look = go.AddComponent<Engine::Look>();
  look.SetFigure(model);
  look.SetMotion(state, motion);
  return go;
}

// `centre` is given at floor level; the box is raised by half its height so that it stands on the
// floor. A wall 1.1 high has its middle at 0.55.
void Wall(Scene& scene, const MaterialPtr& material, Vec3 centre, Vec3 size) {
  MeshObject(scene, "Wall", Engine::Primitives::Box(size), material,
             centre + Vec3(0.0f, size.y * 0.5f, 0.0f))
      .AddComponent<Engine::Look>()
      .SetFinish(Engine::SurfaceFinish::CappedWall);
}

// Draws a gate of five parts, of which the first `partsBuilt` are solid and the rest translucent.
// With 3, both lower blocks and the upper left one are solid. Zero leaves all of them translucent,
// and 5 or more also adds the bright pane in the opening.
void Portal(Scene& scene, Vec3 at, Rgba color, int partsBuilt) {
  auto frame = Make("Portal Frame", ShaderKind::Lit, color);
  auto ghost = Make("Portal Ghost", ShaderKind::Transparent, color.WithAlpha(0.25f));
  const int parts = 5;
  for (int i = 0; i < parts; ++i) {
    // Two posts of two blocks each and a lintel, built bottom up.
    Vec3 p, s;
    // Even numbers go left and odd ones right, while i / 2 gives the row: part 3 is the right
    // block at height 0.45 + 0.9 = 1.35.
    if (i < 4) {
      const float side = (i % 2 == 0) ? -0.9f : 0.9f;
      p = at + Vec3(side, 0.45f + 0.9f * static_cast<float>(i / 2), 0.0f);
      s = {0.35f, 0.9f, 0.35f};
    } else {
      p = at + Vec3(0.0f, 2.0f, 0.0f);
      // 2.15 is the 1.8 between the post centres plus one post width of 0.35, so the lintel ends
      // flush with the posts' outer sides.
      s = {2.15f, 0.35f, 0.35f};
    }
    MeshObject(scene, "Portal Part", Engine::Primitives::Box(s), i < partsBuilt ? frame : ghost, p);
  }
  auto pad = Make("Pay Point", ShaderKind::Transparent, color.WithAlpha(0.45f));
  MeshObject(scene, "Pay Point", Engine::Primitives::Disc(0.8f, 28), pad,
             at + Vec3(0.0f, 0.02f, -1.6f));
  if (partsBuilt >= parts) {
    auto glow = Make("Portal Open", ShaderKind::Transparent, Rgba(1.0f, 1.0f, 1.0f, 0.55f));
    // As wide as the gap between the posts, 1.8 - 0.35 = 1.45, so a change to the post positions
    // or thickness has to be carried over here.
    MeshObject(scene, "Portal Open", Engine::Primitives::Box({1.45f, 1.75f, 0.05f}), glow,
               at + Vec3(0.0f, 0.9f, 0.0f));
  }
}

// The lift of 0.35 exceeds the 0.12 bob, so the object's origin moves between 0.23 and 0.47 above
// `at`. The position is set before Spin is added, which later reads it as its base.
void Crystal(Scene& scene, const MaterialPtr& material, Vec3 at, float spin) {
  GameObject& c = MeshObject(scene, "Crystal", Engine::Primitives::Crystal(0.28f, 0.75f, 6),
                             material, at + Vec3(0.0f, 0.35f, 0.0f));
  c.AddComponent<Spin>(spin, 0.12f);
  c.AddComponent<Engine::Look>().SetFinish(Engine::SurfaceFinish::Glossy);
}

// Both anchors get the same point of the parent, so an element is pinned to that point with a size
// of its own.
Engine::RectTransform& UiRect(Scene& scene, const char* name, Engine::Transform& parent,
                              Vec2 anchor, Vec2 size, Vec2 position) {
  GameObject& go = scene.CreateObject(name, &parent);
  auto& rect = go.AddComponent<Engine::RectTransform>();
  rect.SetAnchors(anchor, anchor);
  rect.SetSizeDelta(size);
  rect.SetAnchoredPosition(position);
  return rect;
}

// Lays out a still HUD; its numbers aren't read from the scene. Rounded ends come from a corner
// radius of half the height, such as 23 for the 46 high bar, so height and radius change together.
void Interface(Scene& scene) {
  GameObject& root = scene.CreateObject("Canvas");
  root.AddComponent<Engine::Canvas>();
  Engine::Transform& canvas = root.GetTransform();

  auto& bar = UiRect(scene, "Progress", canvas, {0.5f, 1.0f}, {700.0f, 46.0f}, {0.0f, -150.0f});
  auto& barBack = bar.GetGameObject().AddComponent<Engine::Image>();
  barBack.SetColor({1.0f, 1.0f, 1.0f, 0.85f});
  barBack.SetCornerRadius(23.0f);
  auto& fill =
      UiRect(scene, "Fill", bar.GetTransform(), {0.5f, 0.5f}, {684.0f, 32.0f}, {0.0f, 0.0f});
  auto& fillImage = fill.GetGameObject().AddComponent<Engine::Image>();
  fillImage.SetColor(kTeams[0]);
  fillImage.SetCornerRadius(16.0f);
  fillImage.SetFill(Engine::ImageFill::Horizontal);
  // At 0.45 of 684 the fill ends near x = -34 from the bar's centre. That lies between the second
  // mark at -87 and the third at 88, in keeping with the two marks coloured as reached below.
  fillImage.SetFillAmount(0.45f);
  for (int i = 0; i < 4; ++i) {
    auto& dot = UiRect(scene, "Maze Mark", bar.GetTransform(), {0.5f, 0.5f}, {56.0f, 56.0f},
                       {-262.0f + 175.0f * static_cast<float>(i), 0.0f});
    auto& img = dot.GetGameObject().AddComponent<Engine::Image>();
    img.SetColor(i < 2 ? kTeams[0] : Rgba(0.85f, 0.87f, 0.93f, 1.0f));
    img.SetCornerRadius(28.0f);
  }

  auto& level = UiRect(scene, "Level", canvas, {0.5f, 1.0f}, {700.0f, 90.0f}, {0.0f, -80.0f});
  auto& levelText = level.GetGameObject().AddComponent<Engine::Text>();
  levelText.SetText("LEVEL 3");
  levelText.SetFontSize(64.0f);
  levelText.SetColor({1.0f, 1.0f, 1.0f, 1.0f});
  levelText.SetOutline({0.15f, 0.2f, 0.4f, 0.9f}, 4.0f);

  auto& counter =
      UiRect(scene, "Counter", canvas, {0.0f, 1.0f}, {190.0f, 80.0f}, {130.0f, -250.0f});
  auto& pill = counter.GetGameObject().AddComponent<Engine::Image>();
  pill.SetColor({0.12f, 0.16f, 0.32f, 0.55f});
  pill.SetCornerRadius(40.0f);
  auto& count =
      UiRect(scene, "Count", counter.GetTransform(), {0.5f, 0.5f}, {190.0f, 80.0f}, {0.0f, 0.0f});
  auto& countText = count.GetGameObject().AddComponent<Engine::Text>();
  countText.SetText("12");
  countText.SetFontSize(52.0f);

  auto& pause = UiRect(scene, "Pause", canvas, {1.0f, 1.0f}, {110.0f, 110.0f}, {-100.0f, -250.0f});
  auto& pauseImage = pause.GetGameObject().AddComponent<Engine::Image>();
  pauseImage.SetColor({1.0f, 1.0f, 1.0f, 0.9f});
  pauseImage.SetCornerRadius(30.0f);
  for (int i = 0; i < 2; ++i) {
    auto& barRect = UiRect(scene, "Pause Bar", pause.GetTransform(), {0.5f, 0.5f}, {18.0f, 52.0f},
                           {i == 0 ? -16.0f : 16.0f, 0.0f});
    auto& b = barRect.GetGameObject().AddComponent<Engine::Image>();
    b.SetColor({0.2f, 0.27f, 0.5f, 1.0f});
    b.SetCornerRadius(6.0f);
  }

  auto& stick = UiRect(scene, "Joystick", canvas, {0.5f, 0.0f}, {300.0f, 300.0f}, {0.0f, 330.0f});
  auto& ring = stick.GetGameObject().AddComponent<Engine::Image>();
  ring.SetColor({1.0f, 1.0f, 1.0f, 0.35f});
  ring.SetCornerRadius(150.0f);
  auto& knob =
      UiRect(scene, "Knob", stick.GetTransform(), {0.5f, 0.5f}, {130.0f, 130.0f}, {40.0f, 60.0f});
  auto& knobImage = knob.GetGameObject().AddComponent<Engine::Image>();
  knobImage.SetColor({1.0f, 1.0f, 1.0f, 0.9f});
  knobImage.SetCornerRadius(65.0f);
}

void BuildScene(Scene& scene, const DemoOptions& options) {
  auto& settings = scene.System<Engine::RenderSettings>();
  auto sky = Make("Sky", ShaderKind::Sky, {});
  sky->SetSkyColors({0.42f, 0.66f, 0.98f, 1.0f}, {0.78f, 0.88f, 1.0f, 1.0f},
                    {0.92f, 0.95f, 1.0f, 1.0f});
  settings.SetSkyMaterial(sky);
  settings.SetLightDirection({-0.4f, -1.0f, 0.55f});
  settings.SetShadowColor({0.58f, 0.56f, 0.78f, 1.0f});
  settings.SetAmbientColor({0.78f, 0.8f, 0.9f, 1.0f});

  auto wall = Make("Maze Wall", ShaderKind::Lit, kWall);
  auto floor = Make("Floor", ShaderKind::Lit, kFloor);
  auto crystal = Make("Crystal", ShaderKind::Lit, {0.3f, 0.92f, 1.0f, 1.0f});

  const float mazeLength = 26.0f;
  // One maze per 40 walls, rounded up: 40 walls give 1, 41 give 2 and 200 give 5. It is at least
  // 1, so the divisions and remainders by it further down are valid.
  const int mazes = options.Walls > 0 ? std::max(1, (options.Walls + 39) / 40) : 1;
  // Moving the centre with the length keeps the near edge at z = -4 for any number of mazes; one
  // maze runs from -4 to 22, five from -4 to 126.
  MeshObject(scene, "Floor",
             Engine::Primitives::Plane(20.0f, mazeLength * static_cast<float>(mazes)), floor,
             {0.0f, 0.0f, mazeLength * 0.5f * static_cast<float>(mazes) - 4.0f});

  if (options.Walls > 0) {
    // A grid of short walls per maze, the count the frame budget is measured with.
    for (int i = 0; i < options.Walls; ++i) {
      // Each maze takes 40 walls as 8 rows of 5, and every third wall runs lengthwise. Wall 87 is
      // maze 2, k = 7: column 2 and row 1 give x = 0 and z = 52 + 3 = 55, and (7 + 2) % 3 = 0
      // turns it lengthwise.
      const int maze = i / 40;
      const int k = i % 40;
      const float x = -8.0f + 4.0f * static_cast<float>(k % 5);
      const float z = static_cast<float>(maze) * mazeLength + 3.0f * static_cast<float>(k / 5);
      const bool across = (k + maze) % 3 != 0;
      Wall(scene, wall, {x, 0.0f, z}, across ? Vec3(2.6f, 1.1f, 0.45f) : Vec3(0.45f, 1.1f, 2.6f));
    }
  } else {
    // Outer walls and a few inner ones.
    Wall(scene, wall, {-9.75f, 0.0f, 9.0f}, {0.5f, 1.1f, 26.0f});
    // The side walls' outer faces lie at x = 10 and -10, the edges of the 20 wide floor, and they
    // span its full length from -4 to 22.
    Wall(scene, wall, {9.75f, 0.0f, 9.0f}, {0.5f, 1.1f, 26.0f});
    Wall(scene, wall, {0.0f, 0.0f, -3.75f}, {20.0f, 1.1f, 0.5f});
    Wall(scene, wall, {-5.0f, 0.0f, 4.5f}, {6.0f, 1.1f, 0.5f});
    Wall(scene, wall, {5.5f, 0.0f, 9.0f}, {5.0f, 1.1f, 0.5f});
    Wall(scene, wall, {1.5f, 0.0f, 7.5f}, {0.5f, 1.1f, 4.0f});
    Wall(scene, wall, {-4.0f, 0.0f, 13.0f}, {0.5f, 1.1f, 5.0f});
  }

  // Portals at the far end, one per team, at different stages of being paid.
  const int built[4] = {3, 5, 1, 2};
  for (int t = 0; t < 4; ++t)
    Portal(scene, {-6.0f + 4.0f * static_cast<float>(t), 0.0f, 17.0f}, kTeams[t], built[t]);

  using Engine::FigureModel;
  using Engine::FigureMotion;
  // This reference is used again for the stack and the camera, after many more objects are
  // created, so it relies on the scene keeping its objects at fixed addresses.
  GameObject& player = Figure(scene, "Player", FigureModel::Stickman, kTeams[0], {0.0f, 0.0f, 1.5f},
                              20.0f, "Run", FigureMotion::Run, 0.6f);
  Figure(scene, "Bot 2", FigureModel::Stickman, kTeams[1], {-5.5f, 0.0f, 7.0f}, 140.0f, "Run",
         FigureMotion::Run, 0.6f);
  Figure(scene, "Bot 3", FigureModel::Stickman, kTeams[2], {6.0f, 0.0f, 4.0f}, -60.0f, "Stunned",
         FigureMotion::Stunned, 1.2f);
  Figure(scene, "Bot 4", FigureModel::Stickman, kTeams[3], {-2.5f, 0.0f, 14.0f}, 180.0f, "Finish 1",
         FigureMotion::Finish1, 0.9f);

  // The player's stack of crystals rides on its back.
  auto stackMaterial = Make("Crystal Stack", ShaderKind::Lit, {0.3f, 0.92f, 1.0f, 1.0f});
  for (int i = 0; i < 5; ++i)
    for (int side = 0; side < 2; ++side)
      MeshObject(scene, "Stack Crystal", Engine::Primitives::Crystal(0.13f, 0.3f, 6), stackMaterial,
                 {side == 0 ? -0.13f : 0.13f, 0.95f + 0.26f * static_cast<float>(i), -0.22f},
                 &player.GetTransform())
          .AddComponent<Engine::Look>()
          .SetFinish(Engine::SurfaceFinish::Glossy);

  // Footprints behind the player, fading.
  for (int i = 0; i < 6; ++i) {
    GameObject& fp = scene.CreateObject("Footprint");
    // Steps back from the player's z of 1.5 along its 20 degree heading; 0.35 is close to the
    // tangent of 20 degrees. These numbers repeat the player's pose, so they must change with it.
    // Print 0 lands at x = -0.28 + 0.14 = -0.14, z = 0.7.
    const float back = 0.8f + 0.55f * static_cast<float>(i);
    fp.GetTransform().SetPosition(
        {-0.35f * back + (i % 2 == 0 ? 0.14f : -0.14f), 0.01f, 1.5f - back});
    fp.GetTransform().SetEulerAngles({0.0f, 20.0f, 0.0f});
    auto& s = fp.AddComponent<Engine::SpriteRenderer>();
    s.SetSpriteName("Footprint");
    fp.AddComponent<Engine::Look>().SetShape(Engine::SpriteShape::Footprint);
    s.SetSize({0.22f, 0.42f});
    s.SetColor(Rgba(kTeams[0].R * 0.6f, kTeams[0].G * 0.6f, kTeams[0].B * 0.7f,
                    0.55f * (1.0f - static_cast<float>(i) / 6.0f)));
  }

  // Crystals on their points.
  for (int i = 0; i < options.Crystals; ++i) {
    // Crystals are dealt to the mazes in turn, on 7 columns by 6 rows, with odd rows shifted by
    // 1.2. In the hand-laid maze, crystal 9 is column 2, row 1: x = -1.3, z = 4.2. There the
    // places repeat after 42 crystals.
    const int maze = options.Walls > 0 ? i % mazes : 0;
    const float x = -7.5f + 2.5f * static_cast<float>(i % 7);
    const float z =
        static_cast<float>(maze) * mazeLength + 2.0f + 2.2f * static_cast<float>((i / 7) % 6);
    Crystal(scene, crystal, {x + ((i / 7) % 2 == 0 ? 0.0f : 1.2f), 0.0f, z},
            70.0f + 9.0f * static_cast<float>(i % 5));
  }

  // Sparkles where a crystal is being picked up.
  GameObject& sparkle = scene.CreateObject("Take Effect");
  sparkle.GetTransform().SetPosition({2.5f, 0.6f, 4.2f});
  auto& ps = sparkle.AddComponent<Engine::ParticleSystem>();
  Engine::ParticleSystem::Settings fx;
  fx.Looping = true;
  fx.Duration = 1.0f;
  fx.StartLifetime = {0.6f, 1.1f};
  fx.StartSpeed = {1.0f, 2.5f};
  fx.StartSize = {0.18f, 0.35f};
  fx.StartColor = {0.6f, 0.97f, 1.0f, 1.0f};
  fx.EmissionRate = 40.0f;
  fx.shape.Kind = Engine::ParticleShape::Sphere;
  fx.shape.Radius = 0.3f;
  fx.Space = Engine::ParticleSpace::World;
  fx.GravityModifier = 0.15f;
  ps.SetSettings(fx);
  ps.SetMaterial(Make("Sparkle", ShaderKind::Additive, {1.0f, 1.0f, 1.0f, 1.0f}));
  ps.Play();

  // A paid crystal flying to the player's portal, with its trail.
  GameObject& flyer =
      MeshObject(scene, "Flying Crystal", Engine::Primitives::Crystal(0.2f, 0.5f, 6), crystal,
                 {0.0f, 1.0f, 2.0f});
  // Hop sets the world position from its first Update on, so the place given above holds only
  // until then. The flight ends just above the pay point of the first portal, which lies at x =
  // -6, z = 15.4.
  flyer.AddComponent<Hop>(Vec3(0.0f, 1.2f, 2.0f), Vec3(-6.0f, 1.0f, 15.5f));
  flyer.AddComponent<Engine::Look>().SetFinish(Engine::SurfaceFinish::Glossy);
  auto& trail = flyer.AddComponent<Engine::Trail>();
  trail.SetWidths(0.28f, 0.0f);
  trail.SetTime(0.45f);
  trail.SetGradient(Engine::ColorGradient({{0.0f, 0.7f, 0.97f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
                                          {{0.0f, 0.9f}, {1.0f, 0.0f}}));

  // Monsters with their view fields.
  for (int m = 0; m < options.Monsters; ++m) {
    // Monsters also go round the mazes, moving 5 to the right after each full round: with 5 mazes,
    // monster 5 is back in maze 0 at x = 0. Without grid walls each one gets the same place.
    const float mz = options.Walls > 0 ? static_cast<float>(m % mazes) * mazeLength + 11.0f : 11.5f;
    const float mx =
        options.Walls > 0 ? -5.0f + 5.0f * static_cast<float>(m / std::max(mazes, 1)) : 4.5f;
    const bool walks = m % 2 == 0;
    GameObject& monster =
        Figure(scene, "Monster", Engine::FigureModel::Monster, kMonster, {mx, 0.0f, mz}, 200.0f,
               walks ? "Walk" : "Attack",
               walks ? Engine::FigureMotion::Walk : Engine::FigureMotion::Attack, 1.0f);
    GameObject& cone = scene.CreateObject("View Field", &monster.GetTransform());
    cone.GetTransform().SetLocalPosition({0.0f, 0.05f, 0.0f});
    // One mesh per monster, shared by this cone's filter and its ConeSweep. It holds no geometry
    // until the first Update fills it.
    auto mesh = std::make_shared<Engine::Mesh>("View field");
    cone.AddComponent<Engine::MeshFilter>().SetMesh(mesh);
    cone.AddComponent<Engine::MeshRenderer>().SetSharedMaterial(
        Make("View Field", ShaderKind::Transparent, {1.0f, 0.85f, 0.2f, 0.38f}));
    // Detached so that the monster's own 200 degree yaw isn't added to the one ConeSweep sets.
    // From here on the cone doesn't follow the monster, so its place is given in world space.
    cone.GetTransform().SetParent(nullptr, true);
    cone.GetTransform().SetPosition({mx, 0.05f, mz});
    cone.AddComponent<ConeSweep>(mesh, 6.5f);
  }

  GameObject& cam = scene.CreateObject("Camera");
  // Looks at a point 4 ahead of the player in z, from 16 above and 10 behind that point. The
  // player's position is read once, so the camera stays put afterwards.
  const Vec3 focus = player.GetTransform().Position() + Vec3(0.0f, 0.0f, 4.0f);
  cam.GetTransform().SetPosition(focus + Vec3(0.0f, 16.0f, -10.0f));
  cam.GetTransform().LookAt(focus);
  auto& camera = cam.AddComponent<Engine::Camera>();
  camera.SetFieldOfView(55.0f);

  if (options.Interface) Interface(scene);
}

}  // namespace

void DemoScene::Build(Scene& scene, const DemoOptions& options) {
  // The options are captured by value because the builder may outlive the caller's object, which
  // is a temporary when the default argument is used. The builder has to be set before Load.
  scene.SetBuilder([options](Scene& s) { BuildScene(s, options); });
  scene.Load();
}

DemoOptions DemoScene::Stress() {
  DemoOptions o;
  o.Monsters = 6;
  o.Crystals = 100;
  o.Walls = 200;
  return o;
}

Rgba DemoScene::TeamColor(int team) {
  // Out-of-range numbers take the nearest team: -1 gives the first colour and 7 the last.
  return kTeams[std::clamp(team, 0, 3)];
}
Rgba DemoScene::FloorColor() {
  return kFloor;
}

}  // namespace Demo
