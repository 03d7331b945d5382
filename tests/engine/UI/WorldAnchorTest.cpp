#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Math/MathUtil.h"
#include "engine/Render/Camera.h"
#include "engine/UI/WorldAnchor.h"
#include "tests/engine/UI/UITestScene.h"

namespace {

using Engine::Vec2;
using Engine::Vec3;
using Layout = EngineTest::UITestScene::Layout;

// Moves its object in Update, as the game's camera follows the player.
class Mover final : public Engine::Component {
 public:
  Vec3 step{0.0f};
  void Update() override { GetTransform().SetPosition(GetTransform().Position() + step); }
};

// A 1000 x 2000 screen, a camera at the origin looking along +z, a label element under an overlay
// canvas and a world object at `at` that anchors it.
struct AnchorRig {
  EngineTest::UITestScene ui;
  Engine::Camera* camera = nullptr;
  Engine::RectTransform* label = nullptr;
  Engine::WorldAnchor* anchor = nullptr;

  AnchorRig(float canvasScale, Vec2 pivot, Vec3 at, bool withCamera = true) : ui(canvasScale) {
    if (withCamera) camera = &ui.scene.CreateObject("Camera").AddComponent<Engine::Camera>();
    label =
        &ui.Element("Label", Layout{.pivot = pivot, .position = {-300, 700}, .size = {120, 60}});
    Engine::GameObject& owner = ui.scene.CreateObject("Owner");
    owner.GetTransform().SetPosition(at);
    // Set up like a template: the element is known before the anchor's first OnEnable.
    ui.scene.BeginConstruction();
    anchor = &owner.AddComponent<Engine::WorldAnchor>();
    anchor->SetElement(label);
    ui.scene.EndConstruction();
  }

  // Where the element's pivot is drawn, in screen pixels.
  Vec2 DrawnPivot() const {
    Vec3 corners[4];
    label->GetWorldCorners(corners);
    const Vec2 lowerLeft{corners[0]};
    const Vec2 upperRight{corners[2]};
    return lowerLeft + (upperRight - lowerLeft) * label->Pivot();
  }
  Vec2 Projection(Vec3 world) const {
    return Vec2{camera->WorldToScreenPoint(world, ui.screen.Size())};
  }
  bool Shown() const { return label->GetGameObject().ActiveSelf(); }
};

void ExpectNear(Vec2 actual, Vec2 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 0.05f) << what;
  EXPECT_NEAR(actual.y, expected.y, 0.05f) << what;
}

TEST(WorldAnchorTest, DrawsTheElementsPivotOnTheProjectionFromTheFirstFrameOn) {
  struct Case {
    std::string what;
    float canvasScale;
    Vec2 pivot;
    Vec3 point;
    Vec3 offset;
  };
  const std::vector<Case> cases{
      {"straight ahead, centred pivot", 1.0f, {0.5f, 0.5f}, {0, 0, 10}, {0, 0, 0}},
      {"up and to the right, label standing on the point",
       1.0f,
       {0.5f, 0.0f},
       {2, 3, 12},
       {0, 0, 0}},
      {"a scaled canvas keeps screen pixels", 2.0f, {0.5f, 0.0f}, {-3, -1, 8}, {0, 0, 0}},
      {"offset above the owner", 0.5f, {0.0f, 0.0f}, {1, 0, 9}, {0, 2.5f, 0}},
  };
  for (const Case& c : cases) {
    AnchorRig rig(c.canvasScale, c.pivot, c.point);
    rig.anchor->SetOffset(c.offset);
    rig.anchor->Place();
    const Vec2 expected = rig.Projection(c.point + c.offset);
    ExpectNear(rig.DrawnPivot(), expected, c.what + ", before any frame");
    // Nothing else moves: the layout keeps the placement through the interface's own pass.
    rig.ui.Step(2);
    ExpectNear(rig.DrawnPivot(), expected, c.what);
    EXPECT_TRUE(rig.Shown()) << c.what;
    EXPECT_TRUE(rig.anchor->IsShown()) << c.what;
  }
}

TEST(WorldAnchorTest, FollowsAMovingOwnerAndCameraWithinTheSameFrame) {
  AnchorRig rig(1.0f, {0.5f, 0.5f}, {0, 0, 10});
  auto& owner = rig.anchor->GetGameObject().AddComponent<Mover>();
  owner.step = {0.5f, 0.0f, 0.0f};
  auto& camera = rig.camera->GetGameObject().AddComponent<Mover>();
  camera.step = {0.0f, 0.25f, -0.5f};
  for (int frame = 0; frame < 5; ++frame) {
    rig.ui.Step();
    ExpectNear(rig.DrawnPivot(), rig.Projection(rig.anchor->WorldPoint()),
               "frame " + std::to_string(frame));
  }
  EXPECT_GT(rig.DrawnPivot().x, 500.0f) << "the owner went right";
}

// A label placed twice in a frame keeps its first placement; anything it came from changing in
// between, alone, must still move it.
TEST(WorldAnchorTest, APlacementIsRedoneWhenAnythingItCameFromChanges) {
  struct Case {
    std::string what;
    std::function<void(AnchorRig&)> change;
  };
  const std::vector<Case> cases{
      {"nothing", [](AnchorRig&) {}},
      {"field of view", [](AnchorRig& r) { r.camera->SetFieldOfView(35.0f); }},
      {"least horizontal field of view",
       [](AnchorRig& r) { r.camera->SetMinHorizontalFieldOfView(120.0f); }},
      {"clip planes, putting the point too near",
       [](AnchorRig& r) { r.camera->SetClipPlanes(11.0f, 50.0f); }},
      {"screen size", [](AnchorRig& r) { r.ui.screen.SetSize(700, 1300); }},
      {"camera turned",
       [](AnchorRig& r) {
         r.camera->GetTransform().Rotate({0, 1, 0}, 10.0f);
       }},
      {"offset",
       [](AnchorRig& r) {
         r.anchor->SetOffset({0, 1, 0});
       }},
      {"element moved by someone else",
       [](AnchorRig& r) {
         r.label->GetTransform().SetPosition({10, 20, 0});
       }},
      {"canvas rescaled under the element",
       [](AnchorRig& r) {
         r.ui.canvas->SetScaleFactor(2.0f);
         r.ui.canvas->Refresh();
       }},
      {"another camera authored",
       [](AnchorRig& r) {
         auto& other = r.ui.scene.CreateObject("Other").AddComponent<Engine::Camera>();
         other.GetTransform().SetPosition({3, 0, 0});
         r.anchor->SetCamera(&other);
         r.camera = &other;
       }},
  };
  for (const Case& c : cases) {
    AnchorRig rig(1.0f, {0.5f, 0.5f}, {2, 1, 12});
    rig.ui.Step();
    rig.anchor->Place();
    c.change(rig);
    rig.anchor->Place();
    const Vec3 screen =
        rig.camera->WorldToScreenPoint(rig.anchor->WorldPoint(), rig.ui.screen.Size());
    const bool inFront = screen.z >= rig.camera->NearClip();
    EXPECT_EQ(rig.Shown(), inFront) << c.what;
    if (inFront) ExpectNear(rig.DrawnPivot(), Vec2{screen}, c.what);
  }
}

TEST(WorldAnchorTest, HidesWhileThePointIsBehindTheCameraAndComesBackPlaced) {
  struct Case {
    std::string what;
    Vec3 point;
    bool shown;
  };
  // The camera's near clip plane is 0.3 m ahead of it.
  const std::vector<Case> cases{
      {"ahead", {0, 0, 5}, true},
      {"behind", {0, 0, -5}, false},
      {"behind and off to the side, where the projection would mirror on screen",
       {4, 2, -1},
       false},
      {"closer than the near plane", {0, 0, 0.1f}, false},
      {"just past the near plane", {0, 0, 0.35f}, true},
  };
  for (const Case& c : cases) {
    AnchorRig rig(1.0f, {0.5f, 0.5f}, {0, 0, 10});
    rig.anchor->GetTransform().SetPosition(c.point);
    rig.ui.Step();
    EXPECT_EQ(rig.Shown(), c.shown) << c.what;
    EXPECT_EQ(rig.anchor->IsShown(), c.shown) << c.what;
    // Back in front: shown again, at the new projection rather than where it was hidden.
    rig.anchor->GetTransform().SetPosition({1, 1, 6});
    rig.ui.Step();
    EXPECT_TRUE(rig.Shown()) << c.what;
    ExpectNear(rig.DrawnPivot(), rig.Projection({1, 1, 6}), c.what);
  }
}

TEST(WorldAnchorTest, HidesWithoutACameraAndWhenTheAnchorGoesAway) {
  {
    AnchorRig rig(1.0f, {0.5f, 0.5f}, {0, 0, 10}, false);
    rig.ui.Step();
    EXPECT_FALSE(rig.Shown()) << "no camera in the scene";
    auto& camera = rig.ui.scene.CreateObject("Late camera").AddComponent<Engine::Camera>();
    rig.camera = &camera;
    rig.ui.Step();
    EXPECT_TRUE(rig.Shown()) << "a camera turned up";
    camera.SetEnabled(false);
    rig.ui.Step();
    EXPECT_FALSE(rig.Shown()) << "the only camera switched off";
  }
  {
    AnchorRig rig(1.0f, {0.5f, 0.5f}, {0, 0, 10});
    rig.ui.Step();
    rig.anchor->SetEnabled(false);
    EXPECT_FALSE(rig.Shown()) << "the anchor switched off";
    rig.anchor->SetEnabled(true);
    EXPECT_TRUE(rig.Shown()) << "switched on again, placed at once";
    rig.anchor->GetGameObject().SetActive(false);
    EXPECT_FALSE(rig.Shown()) << "its owner deactivated";
    rig.anchor->GetGameObject().SetActive(true);
    rig.ui.scene.Destroy(rig.anchor->GetGameObject());
    rig.ui.Step();
    EXPECT_FALSE(rig.Shown()) << "a destroyed owner leaves no stray label";
  }
  {
    AnchorRig rig(1.0f, {0.5f, 0.5f}, {0, 0, 10});
    rig.ui.scene.Destroy(rig.label->GetGameObject());
    rig.ui.Step(2);
    EXPECT_EQ(rig.anchor->Element(), nullptr) << "the label went first; the anchor carries on";
  }
}

}  // namespace
