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
  int stops = 0;
  std::function<void()> onStop;
  void OnEffectStopped() override {
    ++stops;
    if (onStop) onStop();
  }
};

// One burst of 3 at the start of each 0.5 s cycle, particles living 1 s, no steady emission.
ParticleSystem::Settings BurstSettings(bool looping) {
  ParticleSystem::Settings s;
  s.duration = 0.5f;
  s.looping = looping;
  s.emissionRate = 0.0f;
  s.bursts = {{0.0f, 3}};
  s.startLifetime = {1.0f, 1.0f};
  s.startSpeed = {0.0f, 0.0f};
  return s;
}

class ParticleSystemTest : public ::testing::Test {
 protected:
  EngineTest::TestScene _t;

  struct Effect {
    ParticleSystem* system;
    StopCounter* counter;
  };
  Effect Make(bool looping, Engine::Transform* parent = nullptr) {
    auto& go = _t.scene.CreateObject("effect", parent);
    auto& ps = go.AddComponent<ParticleSystem>();
    ps.SetSettings(BurstSettings(looping));
    return {&ps, &go.AddComponent<StopCounter>()};
  }
};

TEST_F(ParticleSystemTest, NonLoopingNotifiesOnceWhenDurationIsOverAndTheLastParticleDied) {
  Effect e = Make(false);
  e.system->Play();
  _t.Step();
  EXPECT_EQ(e.system->ParticleCount(), 3u);
  _t.StepSeconds(0.6);  // duration over, particles still alive
  EXPECT_FALSE(e.system->IsPlaying());
  EXPECT_TRUE(e.system->IsAlive());
  EXPECT_EQ(e.counter->stops, 0);
  _t.StepSeconds(0.5);
  EXPECT_EQ(e.counter->stops, 1);
  EXPECT_TRUE(e.system->IsStopped());
  _t.StepSeconds(2.0);
  EXPECT_EQ(e.counter->stops, 1);
}

TEST_F(ParticleSystemTest, EveryPlayEndsWithItsOwnNotificationAlsoWhenReplayedFromTheHandler) {
  Effect e = Make(false);
  int replays = 2;
  // A pooled effect is often played again straight from its stopped notification.
  e.counter->onStop = [&] {
    if (replays-- > 0) e.system->Play();
  };
  e.system->Play();
  _t.StepSeconds(1.2);
  EXPECT_EQ(e.counter->stops, 1);
  EXPECT_TRUE(e.system->IsPlaying());
  _t.StepSeconds(2.4);
  EXPECT_EQ(e.counter->stops, 3);
  EXPECT_EQ(e.system->RunsEnded(), 3u);
  EXPECT_TRUE(e.system->IsStopped());
}

TEST_F(ParticleSystemTest, LoopingNotifiesOnlyAfterStopAndTheParticlesDied) {
  Effect e = Make(true);
  e.system->Play();
  _t.StepSeconds(5.0);
  EXPECT_EQ(e.counter->stops, 0);
  EXPECT_TRUE(e.system->IsPlaying());

  e.system->Stop();
  _t.StepSeconds(0.5);
  EXPECT_EQ(e.counter->stops, 0);  // particles of the last burst still alive
  // Playing again before they are gone resumes the same run.
  e.system->Play();
  _t.StepSeconds(1.5);
  EXPECT_EQ(e.counter->stops, 0);
  e.system->Stop();
  _t.StepSeconds(1.1);
  EXPECT_EQ(e.counter->stops, 1);
}

TEST_F(ParticleSystemTest, StopAndClearEndsTheRunAtTheNextAdvance) {
  Effect e = Make(true);
  e.system->Play();
  _t.Step();
  e.system->Stop(true, Engine::ParticleStop::StopEmittingAndClear);
  EXPECT_EQ(e.system->ParticleCount(), 0u);
  EXPECT_EQ(e.counter->stops, 0);  // never from inside Stop
  _t.Step();
  EXPECT_EQ(e.counter->stops, 1);
}

TEST_F(ParticleSystemTest, PlayWhilePlayingAndStopWhileStoppedDoNothing) {
  Effect e = Make(false);
  e.system->Stop();
  _t.Step();
  EXPECT_EQ(e.counter->stops, 0);
  e.system->Play();
  _t.StepSeconds(0.3);
  e.system->Play();  // does not restart the cycle
  EXPECT_GT(e.system->CycleTime(), 0.25f);
  _t.StepSeconds(1.0);
  EXPECT_EQ(e.counter->stops, 1);
}

TEST_F(ParticleSystemTest, DeactivatingEndsTheRunSilentlyAndInactiveSystemsIgnorePlay) {
  Effect e = Make(false);
  e.system->Play();
  _t.Step();
  e.system->GetGameObject().SetActive(false);
  EXPECT_TRUE(e.system->IsStopped());
  EXPECT_EQ(e.system->ParticleCount(), 0u);
  e.system->Play();
  EXPECT_TRUE(e.system->IsStopped());
  _t.StepSeconds(2.0);
  EXPECT_EQ(e.counter->stops, 0);

  e.system->GetGameObject().SetActive(true);
  e.system->Play();
  _t.StepSeconds(1.1);
  EXPECT_EQ(e.counter->stops, 1);
}

TEST_F(ParticleSystemTest, FrozenTimeHoldsTheRun) {
  Effect e = Make(false);
  e.system->Play();
  _t.scene.GetTime().SetTimeScale(0.0f);
  _t.StepSeconds(3.0);
  EXPECT_EQ(e.system->ParticleCount(), 0u);  // the burst waits for time to flow
  EXPECT_EQ(e.counter->stops, 0);
  _t.scene.GetTime().SetTimeScale(1.0f);
  _t.StepSeconds(1.2);
  EXPECT_EQ(e.counter->stops, 1);
}

TEST_F(ParticleSystemTest, PlayReachesActiveChildSystemsAndEachNotifiesItsOwnObject) {
  Effect root = Make(false);
  Effect child = Make(false, &root.system->GetTransform());
  Effect hidden = Make(false, &root.system->GetTransform());
  hidden.system->GetGameObject().SetActive(false);
  root.system->Play();
  EXPECT_TRUE(child.system->IsPlaying());
  EXPECT_TRUE(hidden.system->IsStopped());
  _t.StepSeconds(1.2);
  EXPECT_EQ(root.counter->stops, 1);
  EXPECT_EQ(child.counter->stops, 1);
  EXPECT_EQ(hidden.counter->stops, 0);

  root.system->Play(false);
  EXPECT_TRUE(child.system->IsStopped());
}

TEST_F(ParticleSystemTest, HandlersMayDisableOtherSystemsDuringThePass) {
  Effect a = Make(false);
  Effect b = Make(false);
  a.system->Play();
  b.system->Play();
  // Whichever ends first switches the other one off before its turn in the same pass.
  a.counter->onStop = [&] { b.system->GetGameObject().SetActive(false); };
  b.counter->onStop = [&] { a.system->GetGameObject().SetActive(false); };
  _t.StepSeconds(1.2);
  EXPECT_EQ(a.counter->stops + b.counter->stops, 1);
  EXPECT_EQ(_t.scene.System<Engine::RenderRegistry>().ParticleSystems().size(), 1u);
}

TEST_F(ParticleSystemTest, EmissionColourSizeAndSpace) {
  auto& go = _t.scene.CreateObject("fx");
  go.GetTransform().SetPosition({10, 0, 0});
  go.GetTransform().SetLocalScale({2, 2, 2});
  auto& ps = go.AddComponent<ParticleSystem>();
  ParticleSystem::Settings s;
  s.duration = 1.0f;
  s.emissionRate = 30.0f;
  s.startLifetime = {5.0f, 5.0f};
  s.startSpeed = {0.0f, 0.0f};
  s.startSize = {0.5f, 0.5f};
  s.shape.radius = 0.0f;
  s.space = Engine::ParticleSpace::Local;
  ps.SetSettings(s);
  ps.SetStartColor({1, 0.5f, 0, 1});
  // Gradient fading alpha over the lifetime.
  ps.SetColorOverLifetime(Engine::ColorGradient({{0, 1, 1, 1}}, {{0, 1}, {1, 0}}));
  ps.Play();
  _t.StepSeconds(1.0);
  EXPECT_NEAR(float(ps.ParticleCount()), 30.0f, 1.0f);
  const auto& p = ps.ParticleAt(0);
  EXPECT_FLOAT_EQ(p.color.g, 0.5f);
  EXPECT_LT(p.color.a, 1.0f);
  EXPECT_FLOAT_EQ(p.size, 1.0f);  // object scale applies in local space
  // Local particles ride with their object.
  go.GetTransform().SetPosition({20, 0, 0});
  _t.Step();
  EXPECT_NEAR(ps.ParticleAt(0).position.x, 20.0f, 1e-4f);
}

TEST_F(ParticleSystemTest, WorldSpaceParticlesStayAndGravityPullsThemDown) {
  auto& go = _t.scene.CreateObject("fx");
  auto& ps = go.AddComponent<ParticleSystem>();
  ParticleSystem::Settings s = BurstSettings(false);
  s.space = Engine::ParticleSpace::World;
  s.shape.radius = 0.0f;
  s.gravityModifier = 1.0f;
  ps.SetSettings(s);
  ps.Play();
  _t.Step();
  go.GetTransform().SetPosition({5, 0, 0});
  _t.StepSeconds(0.5);
  const auto& p = ps.ParticleAt(0);
  EXPECT_NEAR(p.position.x, 0.0f, 1e-4f);
  EXPECT_LT(p.position.y, -0.5f);
}

TEST_F(ParticleSystemTest, SettingsAreClampedToTheirLimits) {
  Effect e = Make(false);
  ParticleSystem::Settings s;
  s.duration = 0.0f;
  s.maxParticles = 0;
  s.startLifetime = {std::numeric_limits<float>::quiet_NaN(), -3.0f};
  s.shape.angle = 500.0f;
  e.system->SetSettings(s);
  const auto& got = e.system->GetSettings();
  EXPECT_FLOAT_EQ(got.duration, 0.05f);
  EXPECT_EQ(got.maxParticles, 1);
  EXPECT_GT(got.startLifetime.min, 0.0f);
  EXPECT_FLOAT_EQ(got.shape.angle, 90.0f);
  // A single-particle system still runs its course and reports.
  e.system->Play();
  _t.StepSeconds(2.0);
  EXPECT_EQ(e.counter->stops, 1);
}

TEST_F(ParticleSystemTest, ALoweredLimitHoldsThoughTheStorageStays) {
  Effect e = Make(true);
  ParticleSystem::Settings s = e.system->GetSettings();
  s.maxParticles = 50;
  e.system->SetSettings(s);
  s.maxParticles = 5;
  e.system->SetSettings(s);
  e.system->Emit(20);
  EXPECT_EQ(e.system->ParticleCount(), 5u);
}

// What is drawn is the state of the last advance, however late the drawing asks: a move of the
// object or a new gradient after the advance shows only from the next one on.
TEST_F(ParticleSystemTest, DrawingValuesAreThoseOfTheLastAdvance) {
  auto& go = _t.scene.CreateObject("fx");
  auto& ps = go.AddComponent<ParticleSystem>();
  ParticleSystem::Settings s;
  s.duration = 1.0f;
  s.looping = true;
  s.emissionRate = 0.0f;
  s.startLifetime = {4.0f, 4.0f};
  s.startSpeed = {0.0f, 0.0f};
  s.startSize = {1.0f, 1.0f};
  s.shape.radius = 0.0f;
  s.space = Engine::ParticleSpace::Local;
  s.useSizeOverLifetime = true;
  s.sizeOverLifetime = Engine::FloatCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
  ps.SetSettings(s);
  ps.SetStartColor({1, 1, 1, 1});
  ps.SetColorOverLifetime(Engine::ColorGradient({{0, 1, 1, 1}}, {{0, 1}, {1, 0}}));
  ps.Play();
  ps.Emit(1);
  // Not advanced yet: the start colour, full size, at the object.
  EXPECT_FLOAT_EQ(ps.ParticleAt(0).color.a, 1.0f);
  EXPECT_FLOAT_EQ(ps.ParticleAt(0).size, 1.0f);

  _t.StepSeconds(1.0);  // a quarter of its life
  go.GetTransform().SetPosition({7, 0, 0});
  go.GetTransform().SetLocalScale({3, 3, 3});
  ps.SetColorOverLifetime(Engine::ColorGradient({{0, 0, 0, 0}}, {{0, 0.5f}}));
  ASSERT_EQ(ps.ParticleCount(), 1u);
  const auto& p = ps.ParticleAt(0);
  EXPECT_NEAR(p.color.a, 0.75f, 1e-3f);
  EXPECT_FLOAT_EQ(p.color.r, 1.0f);
  EXPECT_NEAR(p.size, 0.75f, 1e-3f);
  EXPECT_NEAR(p.position.x, 0.0f, 1e-5f);

  _t.Step();
  const auto& q = ps.ParticleAt(0);
  EXPECT_FLOAT_EQ(q.color.a, 0.5f);
  EXPECT_FLOAT_EQ(q.color.r, 0.0f);
  EXPECT_NEAR(q.position.x, 7.0f, 1e-5f);
  EXPECT_GT(q.size, 2.0f);  // the new scale
}

// A particle emitted since the last advance shows the start colour, one advanced since shows the
// colour over lifetime, whatever emptied the system in between; also past the first group of four
// and with a few particles dying in the advance.
TEST_F(ParticleSystemTest, OnlyParticlesAdvancedSinceTheirEmissionTakeTheColourOverLifetime) {
  struct Case {
    const char* what;
    std::function<void(ParticleSystem&)> between;
    size_t survivors;  // aged particles left before the fresh ones are emitted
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
    SCOPED_TRACE(c.what);
    auto& go = _t.scene.CreateObject("fx");
    auto& ps = go.AddComponent<ParticleSystem>();
    ParticleSystem::Settings s;
    s.looping = true;
    s.emissionRate = 0.0f;
    s.startSpeed = {0.0f, 0.0f};
    s.startLifetime = {4.0f, 4.0f};
    s.maxParticles = 40;
    s.startColor = {1, 1, 1, 1};
    s.useColorOverLifetime = true;
    s.colorOverLifetime = Engine::ColorGradient({{0, 1, 1, 1}}, {{0, 0.5f}});
    ps.SetSettings(s);
    ps.Play();
    ps.Emit(9);
    // Two that die in the next advance, so the survivors are swapped into their places.
    s.startLifetime = {0.001f, 0.001f};
    ps.SetSettings(s);
    ps.Emit(2);
    _t.Step();
    ASSERT_EQ(ps.ParticleCount(), 9u);
    for (size_t i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(ps.ParticleAt(i).color.a, 0.5f) << i;
    s.startLifetime = {4.0f, 4.0f};
    ps.SetSettings(s);
    // Two of the aged ones go: a lowered limit keeps the first of them.
    s.maxParticles = 7;
    ps.SetSettings(s);
    s.maxParticles = 40;
    ps.SetSettings(s);
    c.between(ps);
    ASSERT_EQ(ps.ParticleCount(), c.survivors);
    ps.Emit(6);
    ASSERT_EQ(ps.ParticleCount(), c.survivors + 6);
    for (size_t i = 0; i < ps.ParticleCount(); ++i)
      EXPECT_FLOAT_EQ(ps.ParticleAt(i).color.a, i < c.survivors ? 0.5f : 1.0f) << i;
    _t.Step();
    for (size_t i = 0; i < ps.ParticleCount(); ++i)
      EXPECT_FLOAT_EQ(ps.ParticleAt(i).color.a, 0.5f) << i;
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
    e.system->GetGameObject().SetActive(false);
    late.push_back(e.system);
  }
  trigger.system->Play();
  trigger.counter->onStop = [&] {
    for (ParticleSystem* ps : late) {
      ps->GetGameObject().SetActive(true);
      ps->Play();
    }
  };
  while (trigger.counter->stops == 0) _t.Step();
  for (ParticleSystem* ps : late) EXPECT_EQ(ps->ParticleCount(), 0u);
  _t.Step();
  size_t emitting = 0;
  for (ParticleSystem* ps : late) emitting += ps->ParticleCount() == 3 ? 1 : 0;
  EXPECT_EQ(emitting, late.size());
  EXPECT_EQ(_t.scene.System<Engine::RenderRegistry>().ParticleSystems().size(), late.size() + 1);
}

}  // namespace
