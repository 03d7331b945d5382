#include <gtest/gtest.h>

#include <string_view>

#include "AllocationCounter.h"
#include "engine/Core/Event.h"
#include "engine/Core/Scene.h"

namespace {

// A busy but steady scene: per-frame updates, events, routines that wait and restart, objects
// toggled on and off, delayed calls. After warm-up none of it may touch the heap.
class Busy : public Engine::Component {
 public:
  Engine::Event<int> Ticked;
  int Received = 0;
  void OnTicked(int v) { Received += v; }
  void OnEnable() override { Ticked.Subscribe(this, &Busy::OnTicked); }
  void OnDisable() override { Ticked.Unsubscribe(this, &Busy::OnTicked); }
  void Update() override {
    Ticked.Raise(1);
    GetTransform().Rotate(Engine::kVec3Up, 1.0f);
    if (!_pulse.IsRunning()) _pulse = StartRoutine(Pulse());
  }
  void FixedUpdate() override { _steps++; }

 private:
  Engine::Routine Pulse() {
    co_await Engine::Seconds{0.05f};
    co_await Engine::NextPhysicsStep{};
    co_await Engine::While{[this] { return _steps % 3 != 0; }};
    co_await Engine::NextFrame{};
  }
  Engine::RoutineHandle _pulse;
  int _steps = 0;
};

class Toggler : public Engine::Component {
 public:
  Engine::GameObject* Target = nullptr;
  void Update() override {
    if (GetTime().FrameCount() % 7 == 0) Target->SetActive(!Target->ActiveSelf());
  }
};

TEST(CoreAllocation, AWarmedUpFrameAllocatesNothing) {
  Engine::Scene scene;
  for (int i = 0; i < 200; ++i) {
    auto& go = scene.CreateObject("busy");
    go.AddComponent<Busy>();
    if (i % 10 == 0) {
      auto& child = scene.CreateObject("child", &go.GetTransform());
      child.AddComponent<Busy>();
      go.AddComponent<Toggler>().Target = &child;
    }
  }
  for (int i = 0; i < 120; ++i) scene.Frame(1.0 / 60.0);

  EngineTest::AllocationCounter counter;
  for (int i = 0; i < 300; ++i) scene.Frame(1.0 / 60.0);
  EXPECT_EQ(counter.Count(), 0u);
}

// A maze starts its racers with a delayed call by name, and pick-ups start routines in bursts
// (many flying at once): neither may reach the heap once the first of each has run.
class Launcher : public Engine::Component {
 public:
  int Begun = 0;
  int Landed = 0;
  bool HandleMessage(std::string_view name) override {
    if (name != "Begin") return false;
    ++Begun;
    return true;
  }
  void Burst(int count) {
    for (int i = 0; i < count; ++i) StartRoutine(Fly(i));
  }

 private:
  Engine::Routine Fly(int frames) {
    for (int i = 0; i < frames % 5; ++i) co_await Engine::NextFrame{};
    ++Landed;
  }
};

TEST(CoreAllocation, DelayedCallsByNameAndBurstsOfRoutinesInPlayAllocateNothing) {
  Engine::Scene scene;
  auto& launcher = scene.CreateObject("launcher").AddComponent<Launcher>();
  launcher.Invoke("Begin", 0.0f);
  launcher.Burst(1);
  for (int i = 0; i < 10; ++i) scene.Frame(1.0 / 60.0);

  EngineTest::AllocationCounter counter;
  for (int i = 0; i < 4; ++i) launcher.Invoke("Begin", 0.01f * float(i));
  launcher.Burst(12);
  for (int i = 0; i < 10; ++i) scene.Frame(1.0 / 60.0);
  EXPECT_EQ(counter.Count(), 0u);
  EXPECT_EQ(launcher.Begun, 5);
  EXPECT_EQ(launcher.Landed, 13);
}

// Events first changed in the middle of play: a handler leaving during the event's first raise,
// and subscribers joining a list made at load, find their storage ready.
struct Once {
  Engine::Event<int>* Event = nullptr;
  int Calls = 0;
  void OnRaised(int) {
    ++Calls;
    Event->Unsubscribe(this, &Once::OnRaised);
  }
};

TEST(CoreAllocation, AnEventsFirstChangesInPlayAllocateNothing) {
  Engine::Event<int> event;
  Once first{&event}, second{&event}, later[5];
  event.Subscribe(&first, &Once::OnRaised);
  event.Subscribe(&second, &Once::OnRaised);

  EngineTest::AllocationCounter counter;
  event.Raise(1);  // both leave during the raise, and both still run in it
  for (Once& o : later) {
    o.Event = &event;
    event.Subscribe(&o, &Once::OnRaised);
  }
  event.Raise(2);
  EXPECT_EQ(counter.Count(), 0u);
  EXPECT_EQ(first.Calls + second.Calls, 2);
  for (const Once& o : later) EXPECT_EQ(o.Calls, 1);
  EXPECT_TRUE(event.Empty());
}

}  // namespace
