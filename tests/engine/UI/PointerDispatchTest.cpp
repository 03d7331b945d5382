/*
 * Checks which UI element receives a press, release, click or hover. Each Button writes its name
 * and the event into one shared log, so comparing the whole log proves both the order of events
 * and that no other button was called. Pointer input comes either from a ScriptedPointer, which
 * plays a gesture over the scene's frames, or from setting the Input system directly and then
 * stepping the scene. Hover is read from the UISystem after such a step.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Input/Input.h"
#include "engine/Input/ScriptedPointer.h"
#include "engine/UI/IPointerClickHandler.h"
#include "engine/UI/IPointerDownHandler.h"
#include "engine/UI/IPointerUpHandler.h"
#include "engine/UI/Text.h"
#include "engine/UI/UISystem.h"
#include "tests/engine/UI/UITestScene.h"

namespace {

using Engine::Vec2;
using Layout = EngineTest::UITestScene::Layout;
using Log = std::vector<std::string>;

class Button : public Engine::Component,
               public Engine::IPointerDownHandler,
               public Engine::IPointerUpHandler,
               public Engine::IPointerClickHandler {
 public:
  Button(Log* log, std::string name) : _log(log), _name(std::move(name)) {}
  std::function<void()> OnDown;
  void OnPointerDown(const Engine::PointerEventData&) override {
    _log->push_back(_name + ".Down");
    // Logged first, so the entry exists even when the callback deactivates the button.
    if (OnDown) OnDown();
  }
  void OnPointerUp(const Engine::PointerEventData&) override { _log->push_back(_name + ".Up"); }
  void OnPointerClick(const Engine::PointerEventData& data) override {
    _log->push_back(_name + ".Click");
    // Keeps the press position carried by the click event, which may differ from where the pointer
    // was released.
    LastPress = data.PressPosition;
  }
  Vec2 LastPress{0.0f};

 private:
  Log* _log;
  std::string _name;
};

class UpdateMarker : public Engine::Component {
 public:
  explicit UpdateMarker(Log* log) : _log(log) {}
  void Update() override {
    // Writes only in frames where the pointer went down, so ordinary frames leave the log alone.
    if (GetScene().System<Engine::Input>().PointerDown()) _log->push_back("Update");
  }

 private:
  Log* _log;
};

class PointerDispatchTest : public ::testing::Test {
 protected:
  Log _log;  // first: handlers may still log while the scene goes
  EngineTest::UITestScene _t;
  // Refers to a system inside _t, so it must be declared after it.
  Engine::UISystem& _ui = _t.Scene.System<Engine::UISystem>();

  // A 100 x 100 button centred on `centre`, measured from the lower-left corner of its parent.
  Button& MakeButton(const char* name, Vec2 centre, Engine::Transform* parent = nullptr) {
    // Both anchors sit at the parent's lower-left corner and the pivot is in the middle, which
    // makes the anchored position the button's centre.
    auto& rect = _t.Element(name, {{0, 0}, {0, 0}, {0.5f, 0.5f}, centre, {100, 100}}, parent);
    return rect.GetGameObject().AddComponent<Button>(&_log, name);
  }
  void Tap(Vec2 p) { Engine::ScriptedPointer().Press(p).Release().Run(_t.Scene, _t.FrameSeconds); }
};

TEST_F(PointerDispatchTest, TopMostIsTheLaterSiblingAndChildrenAreOverParents) {
  // The buttons cover x 450 to 550 and 490 to 590, so a tap at 520 hits both and the order
  // decides.
  MakeButton("early", {500, 500});
  MakeButton("late", {540, 500});
  Tap({520, 500});
  EXPECT_EQ(_log, (Log{"late.Down", "late.Up", "late.Click"}));

  _log.clear();
  Button& parent = MakeButton("parent", {200, 200});
  MakeButton("child", {50, 50}, &parent.GetTransform());  // the parent's centre
  Tap({200, 200});
  EXPECT_EQ(_log, (Log{"child.Down", "child.Up", "child.Click"}));
}

TEST_F(PointerDispatchTest, HigherCanvasesAreOnTopWhateverTheirCreationOrder) {
  Engine::Canvas& low = *_t.Canvas;
  Engine::Canvas& high = _t.MakeCanvas("high", 1.0f, 5);
  Engine::Canvas& level = _t.MakeCanvas("level", 1.0f, 0);  // same order as `low`, enabled later
  // All three buttons share one spot. The one on `low` is created last, so picking by element
  // creation order would choose the wrong button.
  MakeButton("onHigh", {500, 500}, &high.GetTransform());
  MakeButton("onLevel", {500, 500}, &level.GetTransform());
  MakeButton("onLow", {500, 500}, &low.GetTransform());
  Tap({500, 500});
  EXPECT_EQ(_log, (Log{"onHigh.Down", "onHigh.Up", "onHigh.Click"}));

  _log.clear();
  // Puts `high` below the other two canvases. `low` and `level` are then tied at order 0, and the
  // one enabled later wins.
  high.SetSortOrder(-1);
  Tap({500, 500});
  EXPECT_EQ(_log, (Log{"onLevel.Down", "onLevel.Up", "onLevel.Click"}));
}

TEST_F(PointerDispatchTest, UpGoesToThePressedElementAndClickOnlyWhenReleasedOverIt) {
  MakeButton("a", {200, 200});
  MakeButton("b", {600, 200});

  Engine::ScriptedPointer()
      .Press({200, 200})
      .DragTo({600, 200}, 5)
      .Release()
      .Run(_t.Scene, _t.FrameSeconds);
  // The release happens over b, yet the up event belongs to a, where the press began. No click
  // follows, and b hears nothing.
  EXPECT_EQ(_log, (Log{"a.Down", "a.Up"}));

  _log.clear();
  // Leaving the element during the drag does not cancel the click; only the place of release
  // counts.
  Engine::ScriptedPointer()
      .Press({200, 200})
      .DragTo({600, 200}, 3)
      .DragTo({210, 210}, 3)
      .Release()
      .Run(_t.Scene, _t.FrameSeconds);
  EXPECT_EQ(_log, (Log{"a.Down", "a.Up", "a.Click"}));

  _log.clear();
  // A press that began on empty space belongs to no element, so releasing it over a button sends
  // nothing.
  Engine::ScriptedPointer()
      .Press({900, 900})
      .DragTo({200, 200}, 3)
      .Release()
      .Run(_t.Scene, _t.FrameSeconds);
  EXPECT_TRUE(_log.empty());
}

TEST_F(PointerDispatchTest, PressAndReleaseInOneFrameSendDownUpClickBeforeAnyUpdate) {
  MakeButton("a", {200, 200});
  _t.Scene.CreateObject("marker").AddComponent<UpdateMarker>(&_log);
  _t.Step();  // the marker starts
  auto& input = _t.Scene.System<Engine::Input>();
  // Both changes arrive between two frames, as in a very quick tap. The button must still get the
  // full series, and the marker's entry shows that the press is visible to Update in that frame
  // although the pointer is already up.
  input.SetPointer(true, {200, 200});
  input.SetPointer(false, {200, 200});
  _t.Step();
  EXPECT_EQ(_log, (Log{"a.Down", "a.Up", "a.Click", "Update"}));
}

TEST_F(PointerDispatchTest, ElementsThatDoNotTakeThePointerAreSeenThrough) {
  // Created first and so the lowest. The buttons after it cover the same spot, and each is taken
  // out in a different way: inactive object, raycast target off, image disabled.
  MakeButton("below", {500, 500});
  Button& hidden = MakeButton("inactive", {500, 500});
  hidden.GetGameObject().SetActive(false);
  Button& noTarget = MakeButton("noTarget", {500, 500});
  noTarget.GetComponent<Engine::Image>()->SetRaycastTarget(false);
  Button& disabled = MakeButton("disabledImage", {500, 500});
  disabled.GetComponent<Engine::Image>()->SetEnabled(false);
  // A label over the button does not take the pointer by default.
  _t.Scene.CreateObject("label", &_t.Canvas->GetTransform()).AddComponent<Engine::Text>();
  Tap({500, 500});
  EXPECT_EQ(_log, (Log{"below.Down", "below.Up", "below.Click"}));
}

TEST_F(PointerDispatchTest, EventsBubbleToTheNearestParentWithAHandlerAndBareElementsBlock) {
  Button& panel = MakeButton("panel", {500, 500});
  // The icon covers the middle of the panel and has no handler, so the press passes up to its
  // parent.
  _t.Element("icon", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50}},
             &panel.GetTransform());
  Tap({500, 500});
  EXPECT_EQ(_log, (Log{"panel.Down", "panel.Up", "panel.Click"}));

  _log.clear();
  // Stretched over the whole canvas and on top. Neither it nor a parent has a handler, so it
  // swallows the press instead of letting it through to the panel.
  _t.Element("blocker", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  Tap({500, 500});
  EXPECT_TRUE(_log.empty());
  _t.Step();
  EXPECT_TRUE(_ui.IsPointerOverUI());
}

TEST_F(PointerDispatchTest, ElementHiddenByItsOwnDownGetsNoUpOrClick) {
  // The start screen deactivates itself when pressed.
  Button& start = MakeButton("start", {500, 500});
  start.OnDown = [&] { start.GetGameObject().SetActive(false); };
  Tap({500, 500});
  EXPECT_EQ(_log, (Log{"start.Down"}));
  // The press is forgotten as well, otherwise the release would still be aimed at the hidden
  // button.
  EXPECT_EQ(_ui.PressedObject(), nullptr);
}

TEST_F(PointerDispatchTest, DisabledHandlersReceiveNothing) {
  Button& a = MakeButton("a", {500, 500});
  // Disables only the handler component; its object stays active.
  a.SetEnabled(false);
  Tap({500, 500});
  EXPECT_TRUE(_log.empty());
}

TEST_F(PointerDispatchTest, PointerOverUIIsAQueryForTheCurrentFrame) {
  Button& a = MakeButton("a", {500, 500});
  auto& input = _t.Scene.System<Engine::Input>();
  // Moves the pointer without pressing, so hover is shown not to depend on a button being held.
  input.SetPointerPosition({500, 500});
  _t.Step();
  EXPECT_TRUE(_ui.IsPointerOverUI());
  EXPECT_EQ(_ui.HoveredGraphic(), a.GetComponent<Engine::Image>());
  input.SetPointerPosition({800, 800});
  _t.Step();
  EXPECT_FALSE(_ui.IsPointerOverUI());
  EXPECT_EQ(_ui.HoveredGraphic(), nullptr);
}

// The element under the pointer follows what happens between frames: a move of its Transform, a
// screen resize that moves a panel anchored to a corner and the element stretched inside it, a
// switch that stops it taking the pointer, and its destruction.
TEST_F(PointerDispatchTest, TheHoveredElementFollowsMovesResizesAndDestruction) {
  auto& input = _t.Scene.System<Engine::Input>();
  // Each call moves the pointer and runs one frame, so changes made just before it are taken into
  // account.
  auto hoveredAt = [&](Vec2 p) {
    input.SetPointerPosition(p);
    _t.Step();
    return _ui.HoveredGraphic();
  };
  Button& a = MakeButton("a", {500, 500});
  auto* aImage = a.GetComponent<Engine::Image>();
  // Anchored to the upper-right corner: on the 1000 x 2000 screen it covers x 800 to 1000 and y
  // 1800 to 2000.
  Engine::RectTransform& panel = _t.Element("panel", {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {200, 200}});
  // The panel itself must not be hit, so that the element stretched inside it is what the checks
  // find.
  panel.GetGameObject().GetComponent<Engine::Image>()->SetRaycastTarget(false);
  Engine::RectTransform& fill =
      _t.Element("fill", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, &panel.GetTransform());
  auto* fillImage = fill.GetGameObject().GetComponent<Engine::Image>();

  EXPECT_EQ(hoveredAt({500, 500}), aImage);
  EXPECT_EQ(hoveredAt({900, 1900}), fillImage);
  EXPECT_EQ(hoveredAt({700, 1000}), nullptr);

  a.GetTransform().SetPosition({200, 300, 0});
  EXPECT_EQ(hoveredAt({500, 500}), nullptr);
  EXPECT_EQ(hoveredAt({200, 300}), aImage);

  // The corner moves to (800, 1000), which puts the panel at x 600 to 800 and y 800 to 1000. The
  // point (700, 900) is now its middle, and the old point is off the screen. Button a hangs on the
  // lower-left corner and stays put.
  _t.Screen.SetSize(800, 1000);
  EXPECT_EQ(hoveredAt({900, 1900}), nullptr);
  EXPECT_EQ(hoveredAt({700, 900}), fillImage);
  EXPECT_EQ(hoveredAt({200, 300}), aImage);

  // Two ways of leaving the pointer's reach, each undone again: the raycast switch and the active
  // state of the object.
  aImage->SetRaycastTarget(false);
  EXPECT_EQ(hoveredAt({200, 300}), nullptr);
  aImage->SetRaycastTarget(true);
  a.GetGameObject().SetActive(false);
  EXPECT_EQ(hoveredAt({200, 300}), nullptr);
  a.GetGameObject().SetActive(true);
  EXPECT_EQ(hoveredAt({200, 300}), aImage);

  _t.Scene.Destroy(fill.GetGameObject());
  EXPECT_EQ(hoveredAt({700, 900}), nullptr);
  // A new button in the place of the destroyed element has to be found there, so no remembered
  // result for that spot may survive.
  Button& b = MakeButton("b", {700, 900});
  EXPECT_EQ(hoveredAt({700, 900}), b.GetComponent<Engine::Image>());
  EXPECT_EQ(hoveredAt({200, 300}), aImage);
  Tap({700, 900});
  EXPECT_EQ(_log, (Log{"b.Down", "b.Up", "b.Click"}));
}

TEST_F(PointerDispatchTest, ClickCarriesWhereThePressBegan) {
  Button& a = MakeButton("a", {500, 500});
  Engine::ScriptedPointer()
      .Press({480, 490})
      .DragTo({520, 510}, 2)
      .Release()
      .Run(_t.Scene, _t.FrameSeconds);
  // Press and release both lie inside the button, which covers 450 to 550 on each axis, so a click
  // is sent. It reports the start of the drag, not its end.
  EXPECT_EQ(a.LastPress, Vec2(480, 490));
}

}  // namespace
