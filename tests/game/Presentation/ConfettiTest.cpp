#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/Core/Scene.h"
#include "engine/Render/ParticleSystem.h"
#include "game/General/CameraController.h"
#include "game/General/ConfettiController.h"
#include "game/General/LevelConditionController.h"

namespace {

struct Burst {
  int effect;
  double time;
};

struct ConfettiScene {
  Engine::Scene scene;
  General::LevelConditionController* level = nullptr;
  General::ConfettiController* confetti = nullptr;
  std::vector<Engine::ParticleSystem*> effects;
  std::vector<Burst> bursts;

  explicit ConfettiScene(int count) {
    scene.BeginConstruction();
    level = &scene.CreateObject("Level").AddComponent<General::LevelConditionController>();
    auto& camera = scene.CreateObject("Camera").AddComponent<General::CameraController>();
    camera.SetFinishMovingDuration(3.0f);
    for (int i = 0; i < count; ++i) {
      auto& effect = scene.CreateObject("Confetti").AddComponent<Engine::ParticleSystem>();
      Engine::ParticleSystem::Settings s;
      s.duration = 0.1f;
      s.emissionRate = 0.0f;
      s.bursts = {{0.0f, 5}};
      effect.SetSettings(s);
      effects.push_back(&effect);
    }
    confetti = &scene.CreateObject("Celebration").AddComponent<General::ConfettiController>();
    confetti->SetCamera(&camera);
    confetti->SetLevel(level);
    confetti->SetConfetti(effects);
    confetti->SetInterval(0.3f);
    scene.EndConstruction();
    scene.GetRandom().InitState(4);
  }
  // Runs `seconds` at 100 frames a second, noting each effect's start.
  void Run(double seconds) {
    std::vector<bool> was(effects.size(), false);
    for (int f = 0; f < int(seconds * 100.0 + 0.5); ++f) {
      scene.Frame(0.01);
      for (size_t i = 0; i < effects.size(); ++i) {
        const bool now = effects[i]->IsPlaying();
        if (now && !was[i]) bursts.push_back({int(i), scene.GetTime().Now()});
        was[i] = now;
      }
    }
  }
};

TEST(ConfettiController, AWinBurstsEachEffectInOneOrderAfterTheCameraFlight) {
  ConfettiScene s(3);
  s.level->Finished.Raise(true, 1);
  const double finishedAt = s.scene.GetTime().Now();
  s.Run(6.0);
  ASSERT_GE(s.bursts.size(), 6u);
  EXPECT_NEAR(s.bursts[0].time - finishedAt, 3.0, 0.015);
  const double gaps[] = {0.3, 0.3, 0.6, 0.3, 0.3};
  for (size_t i = 0; i < 5; ++i)
    EXPECT_NEAR(s.bursts[i + 1].time - s.bursts[i].time, gaps[i], 0.015) << "burst " << i + 1;
  std::vector<int> first = {s.bursts[0].effect, s.bursts[1].effect, s.bursts[2].effect};
  EXPECT_EQ(first, s.confetti->Order());
  std::vector<int> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2}));
  for (size_t i = 3; i < 6; ++i) EXPECT_EQ(s.bursts[i].effect, first[i - 3]);
}

TEST(ConfettiController, TheOrderFollowsTheLevelSeed) {
  ConfettiScene a(5);
  ConfettiScene b(5);
  a.level->Finished.Raise(true, 1);
  b.level->Finished.Raise(true, 1);
  a.Run(3.1);
  b.Run(3.1);
  EXPECT_EQ(a.confetti->Order(), b.confetti->Order());
}

TEST(ConfettiController, ALossPlaysNothing) {
  ConfettiScene s(3);
  s.level->Finished.Raise(false, 3);
  s.Run(6.0);
  EXPECT_TRUE(s.bursts.empty());
}

TEST(ConfettiController, WithoutEffectsTheRoutineOnlyWaits) {
  ConfettiScene s(0);
  s.level->Finished.Raise(true, 1);
  s.Run(5.0);
  EXPECT_TRUE(s.confetti->Order().empty());
}

}  // namespace
