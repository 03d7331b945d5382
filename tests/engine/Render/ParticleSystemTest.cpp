#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/Render/ParticleSystem.h"
#include "engine/Render/RenderRegistry.h"
#include "tests/engine/Core/TestScene.h"

namespace {

using Engine::ParticleSystem;
using Engine::Rgba;

class StopCounter : public Engine::Component {
 public:
  int Stops = 0;
  std::function<void()> OnStop;
  void OnEffectStopped() override {
    ++Stops;
    if (OnStop) OnStop();
  }
};

// One burst of 3 at the start of each 0.5 s cycle, particles living 1 s, no steady emission.
ParticleSystem::Settings BurstSettings(bool looping) {
  ParticleSystem::Settings s;
  s.Duration = 0.5f;
  s.Looping = looping;
  s.EmissionRate = 0.0f;
  s.Bursts = {{0.0f, 3}};
  s.StartLifetime = {1.0f, 1.0f};
  s.StartSpeed = {0.0f, 0.0f};
  return s;
}

class ParticleSystemTest : public ::testing::Test {
 protected:
  EngineTest::TestScene _t;

  struct Effect {
    ParticleSystem* System;
    StopCounter* Counter;
  };
  Effect Make(bool looping, Engine::Transform* parent = nullptr) {
    auto& go = _t.Scene.CreateObject("effect", parent);
    auto& ps = go.AddComponent<ParticleSystem>();
    ps.SetSettings(BurstSettings(looping));
    return {&ps, &go.AddComponent<StopCounter>()};
  }
};

TEST_F(ParticleSystemTest, NonLoopingNotifiesOnceWhenDurationIsOverAndTheLastParticleDied) {
  Effect e = Make(false);
  e.System->Play();
  _t.Step();
  EXPECT_EQ(e.System->ParticleCount(), 3u);
  _t.StepSeconds(0.6);  // duration over, particles still alive
  EXPECT_FALSE(e.System->IsPlaying());
  EXPECT_TRUE(e.System->IsAlive());
  EXPECT_EQ(e.Counter->Stops, 0);
  _t.StepSeconds(0.5);
  EXPECT_EQ(e.Counter->Stops, 1);
  EXPECT_TRUE(e.System->IsStopped());
  _t.StepSeconds(2.0);
  EXPECT_EQ(e.Counter->Stops, 1);
}

TEST_F(ParticleSystemTest, EveryPlayEndsWithItsOwnNotificationAlsoWhenReplayedFromTheHandler) {
  Effect e = Make(false);
  int replays = 2;
  // A pooled effect is often played again straight from its stopped notification.
  e.Counter->OnStop = [&] {
    if (replays-- > 0) e.System->Play();
  };
  e.System->Play();
  _t.StepSeconds(1.2);
  EXPECT_EQ(e.Counter->Stops, 1);
  EXPECT_TRUE(e.System->IsPlaying());
  _t.StepSeconds(2.4);
  EXPECT_EQ(e.Counter->Stops, 3);
  EXPECT_EQ(e.System->RunsEnded(), 3u);
  EXPECT_TRUE(e.System->IsStopped());
}

TEST_F(ParticleSystemTest, LoopingNotifiesOnlyAfterStopAndTheParticlesDied) {
  Effect e = Make(true);
  e.System->Play();
  _t.StepSeconds(5.0);
  EXPECT_EQ(e.Counter->Stops, 0);
  EXPECT_TRUE(e.System->IsPlaying());

  e.System->Stop();
  _t.StepSeconds(0.5);
  EXPECT_EQ(e.Counter->Stops, 0);  // particles of the last burst still alive
  // Playing again before they are gone resumes the same run.
  e.System->Play();
  _t.StepSeconds(1.5);
  EXPECT_EQ(e.Counter->Stops, 0);
  e.System->Stop();
  _t.StepSeconds(1.1);
  EXPECT_EQ(e.Counter->Stops, 1);
}

TEST_F(ParticleSystemTest, StopAndClearEndsTheRunAtTheNextAdvance) {
  Effect e = Make(true);
  e.System->Play();
  _t.Step();
  e.System->Stop(true, Engine::ParticleStop::StopEmittingAndClear);
  EXPECT_EQ(e.System->ParticleCount(), 0u);
  EXPECT_EQ(e.Counter->Stops, 0);  // never from inside Stop
  _t.Step();
  EXPECT_EQ(e.Counter->Stops, 1);
}

TEST_F(ParticleSystemTest, PlayWhilePlayingAndStopWhileStoppedDoNothing) {
  Effect e = Make(false);
  e.System->Stop();
  _t.Step();
  EXPECT_EQ(e.Counter->Stops, 0);
  e.System->Play();
  _t.StepSeconds(0.3);
  e.System->Play();  // does not restart the cycle
  EXPECT_GT(e.System->CycleTime(), 0.25f);
  _t.StepSeconds(1.0);
  EXPECT_EQ(e.Counter->Stops, 1);
}

TEST_F(ParticleSystemTest, DeactivatingEndsTheRunSilentlyAndInactiveSystemsIgnorePlay) {
  Effect e = Make(false);
  e.System->Play();
  _t.Step();
  e.System->GetGameObject().SetActive(false);
  EXPECT_TRUE(e.System->IsStopped());
  EXPECT_EQ(e.System->ParticleCount(), 0u);
  e.System->Play();
  EXPECT_TRUE(e.System->IsStopped());
  _t.StepSeconds(2.0);
  EXPECT_EQ(e.Counter->Stops, 0);

  e.System->GetGameObject().SetActive(true);
  e.System->Play();
  _t.StepSeconds(1.1);
  EXPECT_EQ(e.Counter->Stops, 1);
}

TEST_F(ParticleSystemTest, FrozenTimeHoldsTheRun) {
  Effect e = Make(false);
  e.System->Play();
  _t.Scene.GetTime().SetTimeScale(0.0f);
  _t.StepSeconds(3.0);
  EXPECT_EQ(e.System->ParticleCount(), 0u);  // the burst waits for time to flow
  EXPECT_EQ(e.Counter->Stops, 0);
  _t.Scene.GetTime().SetTimeScale(1.0f);
  _t.StepSeconds(1.2);
  EXPECT_EQ(e.Counter->Stops, 1);
}

TEST_F(ParticleSystemTest, PlayReachesActiveChildSystemsAndEachNotifiesItsOwnObject) {
  Effect root = Make(false);
  Effect child = Make(false, &root.System->GetTransform());
  Effect hidden = Make(false, &root.System->GetTransform());
  hidden.System->GetGameObject().SetActive(false);
  root.System->Play();
  EXPECT_TRUE(child.System->IsPlaying());
  EXPECT_TRUE(hidden.System->IsStopped());
  _t.StepSeconds(1.2);
  EXPECT_EQ(root.Counter->Stops, 1);
  EXPECT_EQ(child.Counter->Stops, 1);
  EXPECT_EQ(hidden.Counter->Stops, 0);

  root.System->Play(false);
  EXPECT_TRUE(child.System->IsStopped());
}

TEST_F(ParticleSystemTest, HandlersMayDisableOtherSystemsDuringThePass) {
  Effect a = Make(false);
  Effect b = Make(false);
  a.System->Play();
  b.System->Play();
  // Whichever ends first switches the other one off before its turn in the same pass.
  a.Counter->OnStop = [&] { b.System->GetGameObject().SetActive(false); };
  b.Counter->OnStop = [&] { a.System->GetGameObject().SetActive(false); };
  _t.StepSeconds(1.2);
  EXPECT_EQ(a.Counter->Stops + b.Counter->Stops, 1);
  EXPECT_EQ(_t.Scene.System<Engine::RenderRegistry>().ParticleSystems().size(), 1u);
}

TEST_F(ParticleSystemTest, EmissionColourSizeAndSpace) {
  auto& go = _t.Scene.CreateObject("fx");
  go.GetTransform().SetPosition({10, 0, 0});
  go.GetTransform().SetLocalScale({2, 2, 2});
  auto& ps = go.AddComponent<ParticleSystem>();
  ParticleSystem::Settings s;
  s.Duration = 1.0f;
  s.EmissionRate = 30.0f;
  s.StartLifetime = {5.0f, 5.0f};
  s.StartSpeed = {0.0f, 0.0f};
  s.StartSize = {0.5f, 0.5f};
  s.shape.Radius = 0.0f;
  s.Space = Engine::ParticleSpace::Local;
  ps.SetSettings(s);
  ps.SetStartColor({1, 0.5f, 0, 1});
  // Gradient fading alpha over the lifetime.
  ps.SetColorOverLifetime(Engine::ColorGradient({{0, 1, 1, 1}}, {{0, 1}, {1, 0}}));
  ps.Play();
  _t.StepSeconds(1.0);
  EXPECT_NEAR(float(ps.ParticleCount()), 30.0f, 1.0f);
  const auto& p = ps.ParticleAt(0);
  EXPECT_FLOAT_EQ(p.Color.G, 0.5f);
  EXPECT_LT(p.Color.A, 1.0f);
  EXPECT_FLOAT_EQ(p.Size, 1.0f);  // object scale applies in local space
  // Local particles ride with their object.
  go.GetTransform().SetPosition({20, 0, 0});
  _t.Step();
  EXPECT_NEAR(ps.ParticleAt(0).Position.x, 20.0f, 1e-4f);
}

TEST_F(ParticleSystemTest, WorldSpaceParticlesStayAndGravityPullsThemDown) {
  auto& go = _t.Scene.CreateObject("fx");
  auto& ps = go.AddComponent<ParticleSystem>();
  ParticleSystem::Settings s = BurstSettings(false);
  s.Space = Engine::ParticleSpace::World;
  s.shape.Radius = 0.0f;
  s.GravityModifier = 1.0f;
  ps.SetSettings(s);
  ps.Play();
  _t.Step();
  go.GetTransform().SetPosition({5, 0, 0});
  _t.StepSeconds(0.5);
  const auto& p = ps.ParticleAt(0);
  EXPECT_NEAR(p.Position.x, 0.0f, 1e-4f);
  EXPECT_LT(p.Position.y, -0.5f);
}

TEST_F(ParticleSystemTest, SettingsAreClampedToTheirLimits) {
  Effect e = Make(false);
  ParticleSystem::Settings s;
  s.Duration = 0.0f;
  s.MaxParticles = 0;
  s.StartLifetime = {std::numeric_limits<float>::quiet_NaN(), -3.0f};
  s.shape.Angle = 500.0f;
  e.System->SetSettings(s);
  const auto& got = e.System->GetSettings();
  EXPECT_FLOAT_EQ(got.Duration, 0.05f);
  EXPECT_EQ(got.MaxParticles, 1);
  EXPECT_GT(got.StartLifetime.Min, 0.0f);
  EXPECT_FLOAT_EQ(got.shape.Angle, 90.0f);
  // A single-particle system still runs its course and reports.
  e.System->Play();
  _t.StepSeconds(2.0);
  EXPECT_EQ(e.Counter->Stops, 1);
}

TEST_F(ParticleSystemTest, ALoweredLimitHoldsThoughTheStorageStays) {
  Effect e = Make(true);
  ParticleSystem::Settings s = e.System->GetSettings();
  s.MaxParticles = 50;
  e.System->SetSettings(s);
  s.MaxParticles = 5;
  e.System->SetSettings(s);
  e.System->Emit(20);
  EXPECT_EQ(e.System->ParticleCount(), 5u);
}

// What is drawn is the state of the last advance, however late the drawing asks: a move of the
// object or a new gradient after the advance shows only from the next one on.
TEST_F(ParticleSystemTest, DrawingValuesAreThoseOfTheLastAdvance) {
  auto& go = _t.Scene.CreateObject("fx");
  auto& ps = go.AddComponent<ParticleSystem>();
  ParticleSystem::Settings s;
  s.Duration = 1.0f;
  s.Looping = true;
  s.EmissionRate = 0.0f;
  s.StartLifetime = {4.0f, 4.0f};
  s.StartSpeed = {0.0f, 0.0f};
  s.StartSize = {1.0f, 1.0f};
  s.shape.Radius = 0.0f;
  s.Space = Engine::ParticleSpace::Local;
  s.UseSizeOverLifetime = true;
  s.SizeOverLifetime = Engine::FloatCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
  ps.SetSettings(s);
  ps.SetStartColor({1, 1, 1, 1});
  ps.SetColorOverLifetime(Engine::ColorGradient({{0, 1, 1, 1}}, {{0, 1}, {1, 0}}));
  ps.Play();
  ps.Emit(1);
  // Not advanced yet: the start colour, full size, at the object.
  EXPECT_FLOAT_EQ(ps.ParticleAt(0).Color.A, 1.0f);
  EXPECT_FLOAT_EQ(ps.ParticleAt(0).Size, 1.0f);

  _t.StepSeconds(1.0);  // a quarter of its life
  go.GetTransform().SetPosition({7, 0, 0});
  go.GetTransform().SetLocalScale({3, 3, 3});
  ps.SetColorOverLifetime(Engine::ColorGradient({{0, 0, 0, 0}}, {{0, 0.5f}}));
  ASSERT_EQ(ps.ParticleCount(), 1u);
  const auto& p = ps.ParticleAt(0);
  EXPECT_NEAR(p.Color.A, 0.75f, 1e-3f);
  EXPECT_FLOAT_EQ(p.Color.R, 1.0f);
  EXPECT_NEAR(p.Size, 0.75f, 1e-3f);
  EXPECT_NEAR(p.Position.x, 0.0f, 1e-5f);

  _t.Step();
  const auto& q = ps.ParticleAt(0);
  EXPECT_FLOAT_EQ(q.Color.A, 0.5f);
  EXPECT_FLOAT_EQ(q.Color.R, 0.0f);
  EXPECT_NEAR(q.Position.x, 7.0f, 1e-5f);
  EXPECT_GT(q.Size, 2.0f);  // the new scale
}

// A particle emitted since the last advance shows the start colour, one advanced since shows the
// colour over lifetime, whatever emptied the system in between; also past the first group of four
// and with a few particles dying in the advance.
TEST_F(ParticleSystemTest, OnlyParticlesAdvancedSinceTheirEmissionTakeTheColourOverLifetime) {
  struct Case {
    const char* What;
    std::function<void(ParticleSystem&)> Between;
    size_t Survivors;  // aged particles left before the fresh ones are emitted
  };
  const std::vector<Case> cases{
      {"nothing in between", [](ParticleSystem&) {}, 7},
      {"cleared", [](ParticleSystem& ps) { ps.Clear(); }, 0},
      {"stopped and cleared",
       [](ParticleSystem& ps) {
         ps.Stop(true, Engine::ParticleStop::StopEmittingAndClear);
         ps.Play();
       },
       0},
      {"switched off and on",
       [](ParticleSystem& ps) {
         ps.GetGameObject().SetActive(false);
         ps.GetGameObject().SetActive(true);
         ps.Play();
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto& go = _t.Scene.CreateObject("fx");
    auto& ps = go.AddComponent<ParticleSystem>();
    ParticleSystem::Settings s;
    s.Looping = true;
    s.EmissionRate = 0.0f;
    s.StartSpeed = {0.0f, 0.0f};
    s.StartLifetime = {4.0f, 4.0f};
    s.MaxParticles = 40;
    s.StartColor = {1, 1, 1, 1};
    s.UseColorOverLifetime = true;
    s.ColorOverLifetime = Engine::ColorGradient({{0, 1, 1, 1}}, {{0, 0.5f}});
    ps.SetSettings(s);
    ps.Play();
    ps.Emit(9);
    // Two that die in the next advance, so the survivors are swapped into their places.
    s.StartLifetime = {0.001f, 0.001f};
    ps.SetSettings(s);
    ps.Emit(2);
    _t.Step();
    ASSERT_EQ(ps.ParticleCount(), 9u);
    for (size_t i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(ps.ParticleAt(i).Color.A, 0.5f) << i;
    s.StartLifetime = {4.0f, 4.0f};
    ps.SetSettings(s);
    // Two of the aged ones go: a lowered limit keeps the first of them.
    s.MaxParticles = 7;
    ps.SetSettings(s);
    s.MaxParticles = 40;
    ps.SetSettings(s);
    c.Between(ps);
    ASSERT_EQ(ps.ParticleCount(), c.Survivors);
    ps.Emit(6);
    ASSERT_EQ(ps.ParticleCount(), c.Survivors + 6);
    for (size_t i = 0; i < ps.ParticleCount(); ++i)
      EXPECT_FLOAT_EQ(ps.ParticleAt(i).Color.A, i < c.Survivors ? 0.5f : 1.0f) << i;
    _t.Step();
    for (size_t i = 0; i < ps.ParticleCount(); ++i)
      EXPECT_FLOAT_EQ(ps.ParticleAt(i).Color.A, 0.5f) << i;
  }
}

// More systems than the registry has room for, switched on from a handler in the middle of the
// pass: the list grows under the running pass, which must neither lose its place nor advance
// them before the next frame.
TEST_F(ParticleSystemTest, ManySystemsEnabledFromAHandlerJoinInTheNextFrame) {
  Effect trigger = Make(false);
  std::vector<ParticleSystem*> late;
  for (int i = 0; i < 1500; ++i) {
    Effect e = Make(true);
    e.System->GetGameObject().SetActive(false);
    late.push_back(e.System);
  }
  trigger.System->Play();
  trigger.Counter->OnStop = [&] {
    for (ParticleSystem* ps : late) {
      ps->GetGameObject().SetActive(true);
      ps->Play();
    }
  };
  while (trigger.Counter->Stops == 0) _t.Step();
  for (ParticleSystem* ps : late) EXPECT_EQ(ps->ParticleCount(), 0u);
  _t.Step();
  size_t emitting = 0;
  for (ParticleSystem* ps : late) emitting += ps->ParticleCount() == 3 ? 1 : 0;
  EXPECT_EQ(emitting, late.size());
  EXPECT_EQ(_t.Scene.System<Engine::RenderRegistry>().ParticleSystems().size(), late.size() + 1);
}

}  // namespace
