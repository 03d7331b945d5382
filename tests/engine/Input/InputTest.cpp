/*
 * Feeds pointer states into a scene and compares what a component sees in its Update, frame by
 * frame, with an expected list. The pointer is set first and the scene stepped afterwards, either
 * by the fixture's own helper or by a scripted gesture that runs the scene itself. Covered are
 * press and release edges, positions, resets and the frame count of gestures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Input/Input.h"
#include "engine/Input/ScriptedPointer.h"
#include "tests/engine/Core/TestScene.h"

namespace {

using Engine::Vec2;

// What a game component reading the pointer in Update sees, one letter per frame:
// D down, H held, U up (several may appear in one frame), '.' for nothing.
class PointerReader : public Engine::Component {
 public:
  std::vector<std::string> Frames;
  std::vector<Vec2> Positions;
  void Update() override {
    const auto& in = GetScene().System<Engine::Input>();
    std::string s;
    if (in.PointerDown()) s += 'D';
    if (in.PointerHeld()) s += 'H';
    if (in.PointerUp()) s += 'U';
    // A quiet frame still adds an entry, so an index into Frames or Positions is the number of the
    // frame.
    Frames.push_back(s.empty() ? "." : s);
    Positions.push_back(in.PointerPosition());
  }
};

class InputTest : public ::testing::Test {
 protected:
  // Must stay the first member: the two references below are initialised from its scene, in order
  // of declaration.
  EngineTest::TestScene _t;
  Engine::Input& _input = _t.Scene.System<Engine::Input>();
  PointerReader& _reader = _t.Scene.CreateObject("reader").AddComponent<PointerReader>();

  void Frame(bool held, Vec2 p = {10, 10}) {
    _input.SetPointer(held, p);
    _t.Step();
  }
};

TEST_F(InputTest, EdgesLastExactlyOneFrame) {
  Frame(false);
  Frame(true);
  Frame(true);
  Frame(true);
  Frame(false);
  Frame(false);
  EXPECT_EQ(_reader.Frames, (std::vector<std::string>{".", "DH", "H", "H", "U", "."}));
}

TEST_F(InputTest, StateHoldsWhenNothingIsSetForAFrame) {
  Frame(true);
  _t.Step(2);  // the backend reports nothing: still held, no new edge
  Frame(false);
  _t.Step();
  EXPECT_EQ(_reader.Frames, (std::vector<std::string>{"DH", "H", "H", "U", "."}));
}

// Both reports arrive before a single step, so that frame shows both edges but no H, the button
// being up again by Update. The press position stays at (5, 5) although the pointer has since
// moved to (6, 6).
TEST_F(InputTest, PressAndReleaseBetweenTwoFramesReportBothEdges) {
  _input.SetPointer(true, {5, 5});
  _input.SetPointer(false, {6, 6});
  _t.Step();
  _t.Step();
  EXPECT_EQ(_reader.Frames, (std::vector<std::string>{"DU", "."}));
  EXPECT_EQ(_input.PressPosition(), Vec2(5, 5));
}

TEST_F(InputTest, NonFinitePositionKeepsTheLastOne) {
  Frame(true, {100, 200});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One bad coordinate discards the whole position: the finite y of 3 is not taken over either.
  Frame(true, {nan, 3});
  Frame(true, {std::numeric_limits<float>::infinity(), 3});
  EXPECT_EQ(_reader.Positions[1], Vec2(100, 200));
  EXPECT_EQ(_reader.Positions[2], Vec2(100, 200));
}

TEST_F(InputTest, ResetPointerLetsAHeldButtonGoAsALiftWould) {
  Frame(true);
  _input.ResetPointer();
  _t.Step();
  // The window's own release arriving afterwards adds no second up edge.
  Frame(false);
  Frame(true);
  _input.ResetPointer();
  // A second reset in a row finds the button already let go, so the next frame shows one U and no
  // further edge follows.
  _input.ResetPointer();
  _t.Step();
  EXPECT_EQ(_reader.Frames, (std::vector<std::string>{"DH", "U", ".", "DH", "U"}));
}

TEST_F(InputTest, ScriptedDragMovesInEqualStepsAndEndsOnTarget) {
  Engine::ScriptedPointer gesture;
  // One frame for the press, three for the drag, one for the hold and one for the release make
  // six. The drag covers (30, 60) in thirds of (10, 20), and hold and release stay on the target.
  gesture.Press({0, 0}).DragTo({30, 60}, 3).Hold(1).Release();
  ASSERT_EQ(gesture.FrameCount(), 6u);
  gesture.Run(_t.Scene, _t.FrameSeconds);
  EXPECT_EQ(_reader.Frames, (std::vector<std::string>{"DH", "H", "H", "H", "H", "U"}));
  const std::vector<Vec2> expected{{0, 0}, {10, 20}, {20, 40}, {30, 60}, {30, 60}, {30, 60}};
  EXPECT_EQ(_reader.Positions, expected);
}

// Three calls give four frames: the second press first spends a frame on letting go, since a
// button that is still held could show no new D.
TEST_F(InputTest, ScriptedPressAfterAHoldLetsGoFirstSoTheSecondPressIsAnEdge) {
  Engine::ScriptedPointer gesture;
  gesture.Press({1, 1}).Press({2, 2}).Release();
  gesture.Run(_t.Scene, _t.FrameSeconds);
  EXPECT_EQ(_reader.Frames, (std::vector<std::string>{"DH", "U", "DH", "U"}));
}

TEST_F(InputTest, ScriptedApplyPastTheEndLeavesTheInputAlone) {
  Engine::ScriptedPointer gesture;
  gesture.Press({4, 4});
  EXPECT_TRUE(gesture.Apply(0, _input));
  // The script has one frame, so index 1 is past its end. No release was scripted, so the button
  // stays held.
  EXPECT_FALSE(gesture.Apply(1, _input));
  EXPECT_TRUE(_input.PointerHeld());
}

}  // namespace
