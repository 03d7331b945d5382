/*
 * Checks how a virtual finger turns steering directions into pointer input. Each test builds its
 * own scene, calls the finger, and then reads the pointer edges and position that one frame would
 * see. Edges such as a press or a lift are checked before the frame is run, since running it moves
 * the pointer on to held or up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "autoplay/Finger.h"
#include "engine/Core/Scene.h"
#include "engine/Input/Input.h"
#include "engine/UI/Screen.h"

namespace {

using Autoplay::Finger;
using Engine::Vec2;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct FingerScene {
  Engine::Scene Scene;
  Engine::Input& Input = Scene.System<Engine::Input>();
  Finger finger{Scene};
  // An odd size: the centre falls between pixels.
  FingerScene() { Scene.System<Engine::Screen>().SetSize(601, 961); }
  // The pointer as the game reads it in the coming frame, then that frame.
  Vec2 Frame() {
    // Read before the frame runs, so this is the position that frame acts on and not one left
    // behind by it.
    const Vec2 at = Input.PointerPosition();
    Scene.Frame(1.0 / 60.0);
    return at;
  }
};

// Half of the 601 by 961 screen set in FingerScene; the two must change together.
constexpr Vec2 kCentre{300.5f, 480.5f};

TEST(Finger, ADragPressesAtTheCentreFirstAndSteersFromTheNextFrame) {
  FingerScene f;
  f.finger.Drag({1.0f, 0.0f});
  EXPECT_TRUE(f.Input.PointerDown());
  EXPECT_EQ(f.Input.PressPosition(), kCentre);
  EXPECT_EQ(f.Frame(), kCentre) << "a press that moved at once would be read as a flick";
  f.finger.Drag({0.0f, 1.0f});
  EXPECT_FALSE(f.Input.PointerDown()) << "one press per drag";
  EXPECT_EQ(f.Frame(), kCentre + Vec2(0.0f, Finger::kDragRadius));
  f.finger.Release();
  EXPECT_TRUE(f.Input.PointerUp());
  EXPECT_EQ(f.Frame(), kCentre) << "lifted where it was pressed";
  EXPECT_FALSE(f.finger.Pressed());

  // A second drag is a new press.
  f.finger.Drag({1.0f, 0.0f});
  EXPECT_TRUE(f.Input.PointerDown());
}

TEST(Finger, ItsDragStaysWithinTheRadiusWhateverDirectionItIsGiven) {
  struct Case {
    const char* What;
    Vec2 Direction;
    Vec2 Expected;  // offset from the press point, in drag radii
  } cases[] = {
      {"unit", {0.6f, -0.8f}, {0.6f, -0.8f}},
      {"too long is cut to unit length", {3.0f, 4.0f}, {0.6f, 0.8f}},
      {"huge", {3e30f, -4e30f}, {0.6f, -0.8f}},
      {"shorter is a gentler push", {0.25f, 0.0f}, {0.25f, 0.0f}},
      {"zero holds at the press point", {0.0f, 0.0f}, {0.0f, 0.0f}},
      {"NaN holds at the press point", {kNaN, 1.0f}, {0.0f, 0.0f}},
      {"infinite holds at the press point", {kInf, 0.0f}, {0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    FingerScene f;
    // The first drag of a fresh scene only presses at the centre, so one frame has to pass before
    // the case's direction can show as an offset.
    f.finger.Drag({1.0f, 0.0f});
    f.Frame();
    f.finger.Drag(c.Direction);
    // Dividing by the radius gives the offset in drag radii: {3, 4} has length 5 and comes out as
    // {0.6, 0.8}. The huge case expects the same scaling, though 3e30 squared overflows a float.
    const Vec2 offset = (f.Frame() - kCentre) / Finger::kDragRadius;
    EXPECT_NEAR(offset.x, c.Expected.x, 1e-5f) << c.What;
    EXPECT_NEAR(offset.y, c.Expected.y, 1e-5f) << c.What;
    EXPECT_TRUE(f.Input.PointerHeld()) << c.What;
  }
}

TEST(Finger, ReleasingAFingerThatIsUpLeavesThePointerAlone) {
  FingerScene f;
  f.Input.SetPointer(true, {10.0f, 20.0f});  // someone else's press (a test, a real mouse)
  f.Frame();
  // This finger never pressed, so its release must not end a press made directly on the input.
  f.finger.Release();
  EXPECT_FALSE(f.Input.PointerUp());
  EXPECT_TRUE(f.Input.PointerHeld());
}

TEST(Finger, ATapIsNotTheStartOfADrag) {
  FingerScene f;
  f.finger.Touch(true);
  EXPECT_TRUE(f.Input.PointerDown());
  f.Frame();
  f.finger.Touch(false);
  EXPECT_TRUE(f.Input.PointerUp());
  f.Frame();
  EXPECT_FALSE(f.finger.Pressed());
  // The drag that follows presses afresh rather than steering from the tap.
  f.finger.Drag({1.0f, 0.0f});
  EXPECT_TRUE(f.Input.PointerDown());
  EXPECT_EQ(f.Frame(), kCentre);
}

}  // namespace
