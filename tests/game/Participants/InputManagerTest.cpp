/*
 * Feeds pointer states to the input manager frame by frame and compares the events raised in each
 * frame, in order, with one expected string. EventLog collects the events, and InputRig owns the
 * scene, sets the pointer, runs the frame and compares. The drag state lives in the manager from
 * one frame to the next, so the order of the rows matters within a case.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Input/Input.h"
#include "game/Participants/Player/InputManager.h"

namespace {

using Participants::Player::InputManager;

// Writes every event of the input manager into one line per frame.
struct EventLog {
  std::string Frame;

  // Subscribes by address, so the log must stay where it is while the manager can raise events.
  void Attach(InputManager& input) {
    input.Touched.Subscribe(this, &EventLog::OnTouched);
    input.DragStarted.Subscribe(this, &EventLog::OnDragStarted);
    input.Dragging.Subscribe(this, &EventLog::OnDragging);
    input.DragStopped.Subscribe(this, &EventLog::OnDragStopped);
    input.Released.Subscribe(this, &EventLog::OnReleased);
  }
  void Add(const std::string& e) { Frame += (Frame.empty() ? "" : " ") + e; }
  void OnTouched(Engine::Vec2 p) { Add("Touched(" + Xy(p) + ")"); }
  void OnDragStarted() { Add("DragStarted"); }
  void OnDragging(Engine::Vec2 p) { Add("Dragging(" + Xy(p) + ")"); }
  void OnDragStopped() { Add("DragStopped"); }
  void OnReleased() { Add("Released"); }
  static std::string Xy(Engine::Vec2 p) {
    char text[48];
    // The %g format drops trailing zeros, so 100.0f prints as "100" and matches the short strings
    // in the tables.
    std::snprintf(text, sizeof text, "%g,%g", double(p.x), double(p.y));
    return text;
  }
};

// One pointer state and the events it must cause. An empty Expected means that the frame must
// raise nothing at all.
struct Frame {
  bool Held;
  Engine::Vec2 Position;
  const char* Expected;
};

struct InputRig {
  Engine::Scene Scene;
  InputManager* Input;
  EventLog Log;
  InputRig() {
    Engine::Log::SetConsoleEnabled(false);
    Input = &Scene.CreateObject("Input").AddComponent<InputManager>();
    Log.Attach(*Input);
  }
  void Run(const std::vector<Frame>& frames, const char* name) {
    for (size_t i = 0; i < frames.size(); ++i) {
      // Cleared before each frame, so an event that comes a frame late fails in that frame instead
      // of blending into the earlier text.
      Log.Frame.clear();
      Scene.System<Engine::Input>().SetPointer(frames[i].Held, frames[i].Position);
      Scene.Frame(0.02);
      EXPECT_EQ(Log.Frame, frames[i].Expected) << name << ", frame " << i;
    }
  }
};

TEST(InputManager, EventOrderTable) {
  struct Case {
    const char* Name;
    std::vector<Frame> Frames;
  };
  // Distances are taken from the press and not from the last frame. A tap that slips from
  // (100,100) to (104,103) has moved 5 px, short of the 10 px that start a drag. In the last case
  // the new press is 0 px from itself, which is what ends the drag left over from before.
  const Case cases[] = {
      {"a tap raises no drag event",
       {{true, {100, 100}, "Touched(100,100)"},
        {true, {104, 103}, ""},
        {false, {104, 103}, "Released"}}},
      {"a pointer exactly 10 px from the press starts a drag",
       {{true, {100, 100}, "Touched(100,100)"},
        {true, {110, 100}, "DragStarted Dragging(110,100)"}}},
      {"just short of the threshold is no drag",
       {{true, {100, 100}, "Touched(100,100)"},
        {true, {109.99f, 100}, ""},
        {true, {100, 109.99f}, ""}}},
      {"dragging is raised every held frame, also standing still, with the absolute position",
       {{true, {100, 100}, "Touched(100,100)"},
        {true, {100, 300}, "DragStarted Dragging(100,300)"},
        {true, {100, 300}, "Dragging(100,300)"},
        {true, {140, 300}, "Dragging(140,300)"}}},
      {"back within the threshold stops once, out again starts again",
       {{true, {100, 100}, "Touched(100,100)"},
        {true, {150, 100}, "DragStarted Dragging(150,100)"},
        {true, {105, 100}, "DragStopped"},
        {true, {102, 100}, ""},
        {true, {90, 100}, "DragStarted Dragging(90,100)"}}},
      {"a release during a drag does not stop it; the next press does, after Touched",
       {{true, {100, 100}, "Touched(100,100)"},
        {true, {200, 100}, "DragStarted Dragging(200,100)"},
        {false, {200, 100}, "Released"},
        {false, {300, 300}, ""},
        {true, {300, 300}, "Touched(300,300) DragStopped"},
        {true, {300, 320}, "DragStarted Dragging(300,320)"}}},
  };
  for (const Case& c : cases) {
    // A new rig for each case, since a drag left open would carry over into the next one.
    InputRig rig;
    rig.Run(c.Frames, c.Name);
  }
}

TEST(InputManager, DisabledReportsNothingAndKeepsItsState) {
  InputRig rig;
  rig.Run(
      {{true, {100, 100}, "Touched(100,100)"}, {true, {100, 150}, "DragStarted Dragging(100,150)"}},
      "before the pause");
  rig.Input->SetEnabled(false);
  // While paused the pointer is released and pressed elsewhere, yet the drag flag and the old
  // start point must survive.
  rig.Run({{false, {100, 150}, ""}, {true, {400, 400}, ""}, {true, {420, 400}, ""}}, "paused");
  EXPECT_TRUE(rig.Input->IsDragging());
  EXPECT_EQ(rig.Input->StartPosition(), Engine::Vec2(100, 100));
  // The drag never ended for the manager, so it goes on with "Dragging" and no new "DragStarted".
  // The pointer is now about 439 px from the old press.
  rig.Input->SetEnabled(true);
  // The press made while paused is never reported; the held finger is measured from the old press.
  rig.Run({{true, {420, 400}, "Dragging(420,400)"}}, "resumed");
}

// The lookup gives the newest manager, so adding a second one to a scene replaces the first for
// everyone who asks through Of.
TEST(InputManager, TheLatestManagerIsTheScenesOne) {
  InputRig rig;
  EXPECT_EQ(InputManager::Of(rig.Scene), rig.Input);
  auto& second = rig.Scene.CreateObject("Second").AddComponent<InputManager>();
  EXPECT_EQ(InputManager::Of(rig.Scene), &second);
}

}  // namespace
