// What the shipped scene draws looks the way its objects' Engine::Look says, whatever the
// objects, materials and meshes are called.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "backend/SceneCollector.h"
#include "backend/Screenshot.h"
#include "content/Layers.h"
#include "engine/Animation/Animator.h"
#include "engine/Render/Look.h"
#include "engine/Render/MeshFilter.h"
#include "engine/Render/MeshRenderer.h"
#include "engine/Render/ParticleSystem.h"
#include "engine/Render/RenderRegistry.h"
#include "engine/Render/SkinnedModelRenderer.h"
#include "engine/Render/SpriteRenderer.h"
#include "engine/Render/Trail.h"
#include "game/Mazes/Crystals/MazeCrystal.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Participants/Footprint.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Participant.h"
#include "tests/backend/VirtualDisplay.h"
#include "tests/support/ShippedScene.h"

namespace {

using Backend::SceneCollector;
using Engine::FigureModel;
using Engine::FigureMotion;

// Every name the renderer once searched for, in one.
constexpr const char* kMisleading = "Wall Crystal Monster Footprint Spark";

// Walks depth first, a parent before its children, from roots gathered up front. The recursion
// goes through a std::function because a lambda cannot call itself by name. The visitors here
// change only names and look settings, so Children() stays stable while it is iterated; a visitor
// that reparents or destroys objects would break that.
void VisitAll(Engine::Scene& scene, const std::function<void(Engine::GameObject&)>& visit) {
  std::vector<Engine::GameObject*> roots;
  scene.GetRootObjects(roots);
  std::function<void(Engine::Transform&)> walk = [&](Engine::Transform& t) {
    visit(t.GetGameObject());
    for (Engine::Transform* child : t.Children()) walk(*child);
  };
  for (Engine::GameObject* root : roots) walk(root->GetTransform());
}

// Objects, their renderers' materials (shared ones included), their effects' materials and
// their meshes all take the same misleading name.
void RenameEverything(Engine::Scene& scene) {
  VisitAll(scene, [](Engine::GameObject& go) {
    go.SetName(kMisleading);
    for (const auto& c : go.Components()) {
      Engine::MaterialPtr material;
      if (auto* r = dynamic_cast<Engine::Renderer*>(c.get())) material = r->SharedMaterial();
      if (auto* p = dynamic_cast<Engine::ParticleSystem*>(c.get())) material = p->GetMaterial();
      if (auto* t = dynamic_cast<Engine::Trail*>(c.get())) material = t->GetMaterial();
      if (material) material->SetName(kMisleading);
      // A mesh filter holds a mesh and no material, so it is handled apart from the casts above,
      // and one without a mesh is skipped.
      if (auto* f = dynamic_cast<Engine::MeshFilter*>(c.get()); f && f->GetMesh())
        f->GetMesh()->SetName(kMisleading);
    }
  });
}

// Sets each Look to matte, stickman and automatic sprite shape, leaving its motions alone. This is
// the control for the picture test: the rename check means something only if losing these settings
// changes the pixels.
void StripLooks(Engine::Scene& scene) {
  VisitAll(scene, [](Engine::GameObject& go) {
    if (auto* look = go.GetComponent<Engine::Look>()) {
      look->SetFinish(Engine::SurfaceFinish::Matte);
      look->SetFigure(FigureModel::Stickman);
      look->SetShape(Engine::SpriteShape::Auto);
    }
  });
}

TEST(Look, StatesPlayTheirMotionOnlyUnderTheirExactName) {
  Engine::Look look;
  look.SetMotion("Run", FigureMotion::Run);
  look.SetMotion("Finish 3", FigureMotion::Finish3);
  // The same state set twice: the later motion replaces the earlier one, so "Run" has to give Walk
  // below.
  look.SetMotion("Run", FigureMotion::Walk);
  const std::pair<const char*, FigureMotion> cases[] = {
      {"Run", FigureMotion::Walk},       {"Finish 3", FigureMotion::Finish3},
      {"run", FigureMotion::Idle},       {"Running", FigureMotion::Idle},
      {"Finish 33", FigureMotion::Idle}, {"", FigureMotion::Idle},
  };
  // "Running" begins with "Run" and "Finish 33" with "Finish 3", so a prefix or substring match
  // would fail here, as would one that ignores case.
  for (const auto& [state, motion] : cases) EXPECT_EQ(look.MotionFor(state), motion) << state;
  // Nothing at all: a plain idle stick figure with matte meshes and soft discs.
  EXPECT_EQ(SceneCollector::FigureOf(nullptr), FigureModel::Stickman);
  EXPECT_EQ(SceneCollector::PoseOf(nullptr, nullptr).Motion, FigureMotion::Idle);
  EXPECT_EQ(SceneCollector::SurfaceOf(nullptr).TopEdge, 0.0f);
  EXPECT_EQ(SceneCollector::SurfaceOf(nullptr).Gloss, 0.0f);
  // Without a look the flag alone picks the shape: false gives a soft disc, true a sparkle.
  EXPECT_EQ(SceneCollector::ShapeOf(nullptr, false), Backend::QuadShape::SoftDisc);
  EXPECT_EQ(SceneCollector::ShapeOf(nullptr, true), Backend::QuadShape::Sparkle);
}

// The looks the content sets, read as the collector reads them, on objects built at load and
// on pool copies made while the level plays.
TEST(Look, TheShippedFiguresCrystalsAndFootprintsCarryTheirLooks) {
  Testing::ShippedScene s(1, "shard-looks-content");
  s.Scene.Load();
  s.Scene.Frame(0.02);
  s.Scene.Frame(0.02);
  s.O.Level->Begin();
  Engine::RenderRegistry& registry = s.Scene.System<Engine::RenderRegistry>();

  // Each model's motions as the level plays: monsters drop in, land and walk; racers run.
  std::set<FigureMotion> monsterMotions, racerMotions;
  // 400 frames of 0.02 s are 8 s of play. The registry is read again in each frame because figures
  // are hidden and respawned meanwhile, and the motions are collected across frames because a
  // figure shows one at a time.
  for (int frame = 0; frame < 400; ++frame) {
    s.Scene.Frame(0.02);
    int monsters = 0, racers = 0;
    for (Engine::SkinnedModelRenderer* r : registry.SkinnedModels()) {
      const Engine::GameObject& go = r->GetGameObject();
      const auto* look = go.GetComponent<Engine::Look>();
      // A missing look reads as an idle Stickman, so without this assert a racer that lost its
      // Look would still pass the figure check below.
      ASSERT_NE(look, nullptr) << go.Name();
      const FigureMotion motion =
          SceneCollector::PoseOf(look, go.GetComponentInParent<Engine::Animator>()).Motion;
      if (go.GetComponentInParent<Participants::Monsters::Monster>()) {
        ++monsters;
        EXPECT_EQ(SceneCollector::FigureOf(look), FigureModel::Monster);
        monsterMotions.insert(motion);
      } else {
        // A skinned model outside any monster has to belong to a participant; a stray one fails
        // here instead of being counted as a racer.
        ASSERT_NE(go.GetComponentInParent<Participants::Participant>(), nullptr) << go.Name();
        ++racers;
        EXPECT_EQ(SceneCollector::FigureOf(look), FigureModel::Stickman);
        racerMotions.insert(motion);
      }
    }
    ASSERT_GE(monsters, 1);
    // A racer caught is hidden until it respawns.
    ASSERT_LE(racers, 4);
  }
  // Only these motions are required. Others may turn up in the set without failing the test.
  for (FigureMotion m : {FigureMotion::Fall, FigureMotion::Land, FigureMotion::Walk})
    EXPECT_EQ(monsterMotions.count(m), 1u) << "monster motion " << int(m);
  EXPECT_EQ(racerMotions.count(FigureMotion::Run), 1u) << "the bots run off on their own";

  int crystals = 0;
  for (Engine::MeshRenderer* r : registry.MeshRenderers()) {
    if (!r->GetGameObject().GetComponent<Mazes::Crystals::MazeCrystal>()) continue;
    // The count matters as much as the gloss: with no crystal found, the loop would check nothing
    // and still pass.
    ++crystals;
    EXPECT_EQ(SceneCollector::SurfaceOf(r->GetGameObject().GetComponent<Engine::Look>()).Gloss,
              1.0f);
  }
  EXPECT_GE(crystals, 5);

  // Walls and their caps read from above; a portal's crest glints like the crystals it takes.
  int walls = 0, crests = 0;
  for (Engine::MeshRenderer* r : registry.MeshRenderers()) {
    const Engine::GameObject& go = r->GetGameObject();
    const Backend::Surface surface = SceneCollector::SurfaceOf(go.GetComponent<Engine::Look>());
    const Engine::Transform* parent = go.GetTransform().Parent();
    // A wall is an object on the walls layer or a direct child of one, which takes in caps
    // whatever their own layer. Only one level up is examined, so a deeper descendant on another
    // layer falls through to the later branches.
    if (go.Layer() == Content::Layers::kWalls ||
        (parent && parent->GetGameObject().Layer() == Content::Layers::kWalls)) {
      ++walls;
      EXPECT_EQ(surface.TopEdge, 1.0f);
    } else if (go.GetComponentInParent<Mazes::Portals::Portal>() && r->GetMesh() &&
               r->GetMesh()->Name() == "Crystal") {
      ++crests;
      EXPECT_EQ(surface.Gloss, 1.0f);
    } else {
      // Everything else lands here, loose crystals and the other portal parts included. Objects
      // without a Look pass too, since a null look has a TopEdge of 0.
      EXPECT_EQ(surface.TopEdge, 0.0f) << "only walls have caps";
    }
  }
  EXPECT_GE(walls, 20);
  EXPECT_GE(crests, 3);

  int prints = 0;
  for (Engine::SpriteRenderer* sprite : registry.Sprites()) {
    if (!sprite->GetGameObject().GetComponent<Participants::Footprint>()) continue;
    ++prints;
    // With the flag false, a print without a look would come out as a soft disc, so the Footprint
    // shape can only come from its Look.
    EXPECT_EQ(SceneCollector::ShapeOf(sprite->GetGameObject().GetComponent<Engine::Look>(), false),
              Backend::QuadShape::Footprint);
  }
  EXPECT_GE(prints, 3) << "the running bots leave pooled prints";
}

// The same frames of the same level, drawn after `change` ran on the loaded scene.
std::vector<uint8_t> Draw(const std::function<void(Engine::Scene&)>& change) {
  // Each call builds a new scene from the same arguments, so two pictures can differ only through
  // `change`, which runs after Load and before the first frame is drawn.
  Testing::ShippedScene s(2, "shard-looks-picture");
  s.Scene.Load();
  change(s.Scene);
  Backend::ScreenshotOptions options;
  options.BeforeFrame = [&s](Engine::Scene&, int frame) {
    if (frame == 2) s.O.Level->Begin();
  };
  const Backend::ScreenshotResult result =
      Backend::RenderFramesToPng(s.Scene, 150, 270, 480, "", options);
  // This is EXPECT because gtest's fatal asserts need a void function. After a failure the pixels
  // are still returned, and the caller checks that they are not empty.
  EXPECT_TRUE(result.Ok) << result.Error;
  return result.Rgba;
}

TEST(Look, RenamingEverythingLeavesThePictureAsItWas) {
  // The string repeats this test's full name, so renaming the test means changing it here too.
  const Testing::DisplayPlan plan =
      Testing::PlanDisplay("Look.RenamingEverythingLeavesThePictureAsItWas");
  if (plan == Testing::DisplayPlan::Skip) GTEST_SKIP() << "neither a display nor xvfb-run";
  if (plan == Testing::DisplayPlan::Delegated) return;
  const std::vector<uint8_t> plain = Draw([](Engine::Scene&) {});
  // Two empty pictures would compare equal and let the rename check pass without anything drawn.
  ASSERT_FALSE(plain.empty());
  EXPECT_TRUE(Draw(&RenameEverything) == plain) << "a name changed how something looks";
  // The comparisons are byte for byte, so they rely on repeated runs of the same scene drawing
  // identical frames.
  EXPECT_FALSE(Draw(&StripLooks) == plain) << "the picture does not show the looks at all";
}

}  // namespace
