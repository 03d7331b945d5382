/*
 * Checks that a label follows a world point on screen: its pivot must be drawn where the camera
 * projects the anchor's point, and it must be hidden when there is no such place. AnchorRig builds
 * the scene; the tests then move, alter or remove one part and let the anchor react, either
 * through a frame step or by calling Place directly. Expected positions are projected afresh from
 * the rig's camera, so that pointer has to name the camera the anchor uses.
 */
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
  Vec3 Step{0.0f};
  // The step is per frame and takes no account of time, so five frames of 0.5 make 2.5 units.
  void Update() override { GetTransform().SetPosition(GetTransform().Position() + Step); }
};

// A 1000 x 2000 screen, a camera at the origin looking along +z, a label element under an overlay
// canvas and a world object at `at` that anchors it.
struct AnchorRig {
  EngineTest::UITestScene Ui;
  // Stays null when the rig is built without a camera. Projection dereferences it, so such a test
  // must set it before asking for a projection.
  Engine::Camera* Camera = nullptr;
  Engine::RectTransform* Label = nullptr;
  Engine::WorldAnchor* Anchor = nullptr;

  AnchorRig(float canvasScale, Vec2 pivot, Vec3 at, bool withCamera = true) : Ui(canvasScale) {
    if (withCamera) Camera = &Ui.Scene.CreateObject("Camera").AddComponent<Engine::Camera>();
    // At scale 1 the label starts at (500 - 300, 1000 + 700) = (200, 1700), away from the screen
    // centre, so one that was never placed fails the straight-ahead case.
    Label =
        &Ui.Element("Label", Layout{.Pivot = pivot, .Position = {-300, 700}, .Size = {120, 60}});
    Engine::GameObject& owner = Ui.Scene.CreateObject("Owner");
    owner.GetTransform().SetPosition(at);
    // Set up like a template: the element is known before the anchor's first OnEnable.
    Ui.Scene.BeginConstruction();
    Anchor = &owner.AddComponent<Engine::WorldAnchor>();
    Anchor->SetElement(Label);
    Ui.Scene.EndConstruction();
  }

  // Where the element's pivot is drawn, in screen pixels.
  Vec2 DrawnPivot() const {
    Vec3 corners[4];
    Label->GetWorldCorners(corners);
    const Vec2 lowerLeft{corners[0]};
    const Vec2 upperRight{corners[2]};
    // Corners 0 and 2 are opposite, so the pivot blends between them. Corners (440, 970) and (560,
    // 1030) with pivot (0.5, 0) give (500, 970). This holds only while the label is not rotated.
    return lowerLeft + (upperRight - lowerLeft) * Label->Pivot();
  }
  Vec2 Projection(Vec3 world) const {
    // The depth in z is dropped here; a caller that must know whether the point is in front has to
    // ask the camera itself.
    return Vec2{Camera->WorldToScreenPoint(world, Ui.Screen.Size())};
  }
  // Reads the label's own flag, which a switched-off parent would not change.
  bool Shown() const { return Label->GetGameObject().ActiveSelf(); }
};

void ExpectNear(Vec2 actual, Vec2 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 0.05f) << what;
  EXPECT_NEAR(actual.y, expected.y, 0.05f) << what;
}

TEST(WorldAnchorTest, DrawsTheElementsPivotOnTheProjectionFromTheFirstFrameOn) {
  struct Case {
    std::string What;
    float CanvasScale;
    Vec2 Pivot;
    Vec3 Point;
    Vec3 Offset;
  };
  // The pivots and canvas scales differ on purpose of coverage: an anchor that placed the label's
  // centre, or forgot to divide by the canvas scale, would pass the first case and miss in the
  // others.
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
    AnchorRig rig(c.CanvasScale, c.Pivot, c.Point);
    rig.Anchor->SetOffset(c.Offset);
    // Called by hand so that the position can be checked before any frame has run.
    rig.Anchor->Place();
    const Vec2 expected = rig.Projection(c.Point + c.Offset);
    ExpectNear(rig.DrawnPivot(), expected, c.What + ", before any frame");
    // Nothing else moves: the layout keeps the placement through the interface's own pass.
    rig.Ui.Step(2);
    ExpectNear(rig.DrawnPivot(), expected, c.What);
    EXPECT_TRUE(rig.Shown()) << c.What;
    EXPECT_TRUE(rig.Anchor->IsShown()) << c.What;
  }
}

TEST(WorldAnchorTest, FollowsAMovingOwnerAndCameraWithinTheSameFrame) {
  AnchorRig rig(1.0f, {0.5f, 0.5f}, {0, 0, 10});
  // Owner and camera both move in Update, so a placement taken before both have run would lag by a
  // step and miss the projection worked out after the frame.
  auto& owner = rig.Anchor->GetGameObject().AddComponent<Mover>();
  owner.Step = {0.5f, 0.0f, 0.0f};
  auto& camera = rig.Camera->GetGameObject().AddComponent<Mover>();
  camera.Step = {0.0f, 0.25f, -0.5f};
  for (int frame = 0; frame < 5; ++frame) {
    rig.Ui.Step();
    ExpectNear(rig.DrawnPivot(), rig.Projection(rig.Anchor->WorldPoint()),
               "frame " + std::to_string(frame));
  }
  // Guards the loop above, which would also pass if nothing moved. The owner ends at x = 2.5 with
  // the camera still at x = 0, so the label must be right of the centre at 500.
  EXPECT_GT(rig.DrawnPivot().x, 500.0f) << "the owner went right";
}

// A label placed twice in a frame keeps its first placement; anything it came from changing in
// between, alone, must still move it.
TEST(WorldAnchorTest, APlacementIsRedoneWhenAnythingItCameFromChanges) {
  struct Case {
    std::string What;
    // Alters one input of the placement. It gets the whole rig because a case may also have to
    // swap the camera that the expected position is taken from.
    std::function<void(AnchorRig&)> Change;
  };
  const std::vector<Case> cases{
      {"nothing", [](AnchorRig&) {}},
      {"field of view", [](AnchorRig& r) { r.Camera->SetFieldOfView(35.0f); }},
      {"least horizontal field of view",
       [](AnchorRig& r) { r.Camera->SetMinHorizontalFieldOfView(120.0f); }},
      {"clip planes, putting the point too near",
       [](AnchorRig& r) { r.Camera->SetClipPlanes(11.0f, 50.0f); }},
      {"screen size", [](AnchorRig& r) { r.Ui.Screen.SetSize(700, 1300); }},
      {"camera turned",
       [](AnchorRig& r) {
         r.Camera->GetTransform().Rotate({0, 1, 0}, 10.0f);
       }},
      {"offset",
       [](AnchorRig& r) {
         r.Anchor->SetOffset({0, 1, 0});
       }},
      {"element moved by someone else",
       [](AnchorRig& r) {
         r.Label->GetTransform().SetPosition({10, 20, 0});
       }},
      {"canvas rescaled under the element",
       [](AnchorRig& r) {
         r.Ui.Canvas->SetScaleFactor(2.0f);
         // Lays the canvas out at the new factor before the label is placed again.
         r.Ui.Canvas->Refresh();
       }},
      {"another camera authored",
       [](AnchorRig& r) {
         auto& other = r.Ui.Scene.CreateObject("Other").AddComponent<Engine::Camera>();
         other.GetTransform().SetPosition({3, 0, 0});
         r.Anchor->SetCamera(&other);
         // The expected projection must come from the camera the anchor was just given.
         r.Camera = &other;
       }},
  };
  for (const Case& c : cases) {
    AnchorRig rig(1.0f, {0.5f, 0.5f}, {2, 1, 12});
    rig.Ui.Step();
    // This call settles a placement that the next one could reuse. No frame runs between the two,
    // so the second Place has to notice the change by itself.
    rig.Anchor->Place();
    c.Change(rig);
    rig.Anchor->Place();
    const Vec3 screen =
        rig.Camera->WorldToScreenPoint(rig.Anchor->WorldPoint(), rig.Ui.Screen.Size());
    // A depth equal to the near plane still counts as in front. A hidden label's position means
    // nothing, so it is compared only when the label is shown.
    const bool inFront = screen.z >= rig.Camera->NearClip();
    EXPECT_EQ(rig.Shown(), inFront) << c.What;
    if (inFront) ExpectNear(rig.DrawnPivot(), Vec2{screen}, c.What);
  }
}

TEST(WorldAnchorTest, HidesWhileThePointIsBehindTheCameraAndComesBackPlaced) {
  struct Case {
    std::string What;
    Vec3 Point;
    bool Shown;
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
    // The rig is built with its owner in view and moved before the first frame, so the anchor must
    // go by where the owner is now.
    rig.Anchor->GetTransform().SetPosition(c.Point);
    rig.Ui.Step();
    EXPECT_EQ(rig.Shown(), c.Shown) << c.What;
    EXPECT_EQ(rig.Anchor->IsShown(), c.Shown) << c.What;
    // Back in front: shown again, at the new projection rather than where it was hidden.
    rig.Anchor->GetTransform().SetPosition({1, 1, 6});
    rig.Ui.Step();
    EXPECT_TRUE(rig.Shown()) << c.What;
    ExpectNear(rig.DrawnPivot(), rig.Projection({1, 1, 6}), c.What);
  }
}

TEST(WorldAnchorTest, HidesWithoutACameraAndWhenTheAnchorGoesAway) {
  {
    AnchorRig rig(1.0f, {0.5f, 0.5f}, {0, 0, 10}, false);
    rig.Ui.Step();
    EXPECT_FALSE(rig.Shown()) << "no camera in the scene";
    auto& camera = rig.Ui.Scene.CreateObject("Late camera").AddComponent<Engine::Camera>();
    rig.Camera = &camera;
    rig.Ui.Step();
    EXPECT_TRUE(rig.Shown()) << "a camera turned up";
    // A disabled camera must count as no camera at all, though the object still exists.
    camera.SetEnabled(false);
    rig.Ui.Step();
    EXPECT_FALSE(rig.Shown()) << "the only camera switched off";
  }
  {
    AnchorRig rig(1.0f, {0.5f, 0.5f}, {0, 0, 10});
    rig.Ui.Step();
    rig.Anchor->SetEnabled(false);
    // No frame runs between these switches and their checks: hiding and showing must happen within
    // the call.
    EXPECT_FALSE(rig.Shown()) << "the anchor switched off";
    rig.Anchor->SetEnabled(true);
    EXPECT_TRUE(rig.Shown()) << "switched on again, placed at once";
    rig.Anchor->GetGameObject().SetActive(false);
    EXPECT_FALSE(rig.Shown()) << "its owner deactivated";
    // Switched on again first, so that the destroy meets a working anchor and not one that has
    // already hidden its label.
    rig.Anchor->GetGameObject().SetActive(true);
    // The label hangs under the canvas, not under the owner, so it outlives the owner and has to
    // be hidden by the anchor.
    rig.Ui.Scene.Destroy(rig.Anchor->GetGameObject());
    rig.Ui.Step();
    EXPECT_FALSE(rig.Shown()) << "a destroyed owner leaves no stray label";
  }
  {
    AnchorRig rig(1.0f, {0.5f, 0.5f}, {0, 0, 10});
    rig.Ui.Scene.Destroy(rig.Label->GetGameObject());
    rig.Ui.Step(2);
    // Asks the anchor for its element and leaves rig.Label alone, since the object behind that
    // pointer has been destroyed.
    EXPECT_EQ(rig.Anchor->Element(), nullptr) << "the label went first; the anchor carries on";
  }
}

}  // namespace
