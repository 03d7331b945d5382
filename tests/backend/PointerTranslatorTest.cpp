/*
 * Feeds hand-built SDL events to PointerTranslator and reads back one pointer: its press and
 * release edges, whether it is held, and its position in pixels from the lower left. BeginFrame
 * opens each frame and clears the edges, while the held state and position carry over. Handle's
 * result says whether an event was of a pointer kind, even when it changed nothing.
 */
#include <gtest/gtest.h>

#include "backend/PointerTranslator.h"

namespace {

using Backend::PointerTranslator;

// `which` tells a real mouse (0 here) from SDL_TOUCH_MOUSEID, the id SDL gives to mouse events it
// makes from touches.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  e.button.which = which;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// Finger coordinates are fractions of the window measured from its top left, unlike the whole
// logical units of the mouse events.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

class PointerTranslatorTest : public ::testing::Test {
 protected:
  // A high-DPI window: 640x360 logical, 1280x720 pixels.
  void SetUp() override { _p.SetSurface(640, 360, 1280, 720); }
  // gtest builds a new fixture for each test, so no press or finger leaks from one to the next.
  PointerTranslator _p;
};

TEST_F(PointerTranslatorTest, MouseBecomesPixelsFromTheLowerLeft) {
  _p.BeginFrame();
  _p.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
  EXPECT_TRUE(_p.State().Pressed);
  EXPECT_TRUE(_p.State().Held);
  EXPECT_FALSE(_p.State().Released);
  // The window has two pixels per logical unit: (10, 20) becomes (20, 40) from the top, and
  // flipping y gives 720 - 40 = 680.
  EXPECT_EQ(_p.State().Position, Engine::Vec2(20.0f, 720.0f - 40.0f));

  _p.BeginFrame();
  EXPECT_FALSE(_p.State().Pressed);
  EXPECT_TRUE(_p.State().Held);
  _p.Handle(MouseMotion(320, 180));
  EXPECT_EQ(_p.State().Position, Engine::Vec2(640.0f, 360.0f));

  _p.BeginFrame();
  _p.Handle(MouseButton(SDL_MOUSEBUTTONUP, 640, 0));
  EXPECT_TRUE(_p.State().Released);
  EXPECT_FALSE(_p.State().Held);
  EXPECT_EQ(_p.State().Position, Engine::Vec2(1280.0f, 720.0f));
}

TEST_F(PointerTranslatorTest, TouchIsOneFingerAndItsMouseEchoIsIgnored) {
  _p.BeginFrame();
  EXPECT_TRUE(_p.Handle(Finger(SDL_FINGERDOWN, 7, 0.25f, 0.75f)));
  // SDL echoes the touch as a mouse press; it must not count twice or move the pointer.
  EXPECT_TRUE(_p.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_TOUCH_MOUSEID)));
  EXPECT_TRUE(_p.Handle(MouseMotion(1, 1, SDL_TOUCH_MOUSEID)));
  EXPECT_TRUE(_p.State().Pressed);
  // 0.25 * 1280 = 320, and 0.75 * 720 = 540 from the top is 180 from the bottom. The echo at (1,
  // 1) would have moved it to (2, 718).
  EXPECT_EQ(_p.State().Position, Engine::Vec2(320.0f, 180.0f));

  _p.BeginFrame();
  // A second finger neither moves nor releases the pointer.
  _p.Handle(Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f));
  _p.Handle(Finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f));
  _p.Handle(Finger(SDL_FINGERUP, 8, 0.8f, 0.8f));
  EXPECT_FALSE(_p.State().Pressed);
  EXPECT_FALSE(_p.State().Released);
  EXPECT_TRUE(_p.State().Held);
  EXPECT_EQ(_p.State().Position, Engine::Vec2(320.0f, 180.0f));

  // The first finger still steers after the second has come and gone.
  _p.Handle(Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f));
  EXPECT_EQ(_p.State().Position, Engine::Vec2(640.0f, 360.0f));
  _p.Handle(Finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
  EXPECT_TRUE(_p.State().Released);
  EXPECT_FALSE(_p.State().Held);
}

TEST_F(PointerTranslatorTest, TapWithinOneFrameReportsBothEdges) {
  _p.BeginFrame();
  _p.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5));
  _p.Handle(MouseButton(SDL_MOUSEBUTTONUP, 5, 5));
  EXPECT_TRUE(_p.State().Pressed);
  EXPECT_TRUE(_p.State().Released);
  // The edges add up within a frame, while Held shows only where the frame ended.
  EXPECT_FALSE(_p.State().Held);
}

TEST_F(PointerTranslatorTest, OtherButtonsAndForeignEventsAreNotThePointer) {
  _p.BeginFrame();
  // A right click is recognised as a mouse event, hence true, yet leaves the pointer alone; the
  // key event below is not taken at all.
  EXPECT_TRUE(_p.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, 0, SDL_BUTTON_RIGHT)));
  EXPECT_FALSE(_p.State().Pressed);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  EXPECT_FALSE(_p.Handle(key));
}

TEST_F(PointerTranslatorTest, CancelLetsGoOfAHeldPointer) {
  _p.BeginFrame();
  _p.Handle(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
  _p.BeginFrame();
  _p.Cancel();
  EXPECT_TRUE(_p.State().Released);
  EXPECT_FALSE(_p.State().Held);
  // Clears the first release, so a second one would show.
  _p.BeginFrame();
  _p.Cancel();  // nothing held: no second release
  EXPECT_FALSE(_p.State().Released);
}

TEST(PointerTranslator, DegenerateSurfaceDoesNotDivideByZero) {
  PointerTranslator p;
  p.SetSurface(0, 0, 0, -5);
  p.BeginFrame();
  p.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 3, 0));
  // The result matches a surface whose four sizes are all 1: x stays 3, and y = 0 at the top flips
  // to 1.
  EXPECT_EQ(p.State().Position, Engine::Vec2(3.0f, 1.0f));
}

}  // namespace
