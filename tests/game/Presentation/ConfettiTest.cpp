/*
 * Raises the level's Finished event and records when each particle effect starts. A win must wait
 * out the camera flight, then burst the effects one by one in a shuffled order that repeats round
 * after round; a loss must play nothing. Starts are noticed by polling once per 0.01 s frame,
 * which is why times are compared with a tolerance of 0.015 s.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/Core/Scene.h"
#include "engine/Render/ParticleSystem.h"
#include "game/General/CameraController.h"
#include "game/General/ConfettiController.h"
#include "game/General/LevelConditionController.h"

namespace {

// Effect is an index into ConfettiScene::Effects; Time is the scene time of the first frame in
// which that effect was seen playing.
struct Burst {
  int Effect;
  double Time;
};

struct ConfettiScene {
  Engine::Scene Scene;
  General::LevelConditionController* Level = nullptr;
  General::ConfettiController* Confetti = nullptr;
  std::vector<Engine::ParticleSystem*> Effects;
  std::vector<Burst> Bursts;

  explicit ConfettiScene(int count) {
    Scene.BeginConstruction();
    Level = &Scene.CreateObject("Level").AddComponent<General::LevelConditionController>();
    auto& camera = Scene.CreateObject("Camera").AddComponent<General::CameraController>();
    // The confetti waits as long as this flight, so the first burst is due 3 s after the win.
    camera.SetFinishMovingDuration(3.0f);
    for (int i = 0; i < count; ++i) {
      auto& effect = Scene.CreateObject("Confetti").AddComponent<Engine::ParticleSystem>();
      Engine::ParticleSystem::Settings s;
      // Much shorter than a round, so an effect has stopped before its next turn and Run can see
      // it start again.
      s.Duration = 0.1f;
      s.EmissionRate = 0.0f;
      s.Bursts = {{0.0f, 5}};
      effect.SetSettings(s);
      Effects.push_back(&effect);
    }
    Confetti = &Scene.CreateObject("Celebration").AddComponent<General::ConfettiController>();
    Confetti->SetCamera(&camera);
    Confetti->SetLevel(Level);
    Confetti->SetConfetti(Effects);
    Confetti->SetInterval(0.3f);
    Scene.EndConstruction();
    // The fixed seed makes separate scenes draw the same order.
    Scene.GetRandom().InitState(4);
  }
  // Runs `seconds` at 100 frames a second, noting each effect's start.
  void Run(double seconds) {
    // Starts out all false, so an effect already playing when Run is called would be recorded as a
    // new start.
    std::vector<bool> was(Effects.size(), false);
    // Adding a half rounds to the nearest frame, so a product just below a whole number does not
    // lose one.
    for (int f = 0; f < int(seconds * 100.0 + 0.5); ++f) {
      Scene.Frame(0.01);
      for (size_t i = 0; i < Effects.size(); ++i) {
        const bool now = Effects[i]->IsPlaying();
        if (now && !was[i]) Bursts.push_back({int(i), Scene.GetTime().Now()});
        was[i] = now;
      }
    }
  }
};

TEST(ConfettiController, AWinBurstsEachEffectInOneOrderAfterTheCameraFlight) {
  ConfettiScene s(3);
  s.Level->Finished.Raise(true, 1);
  const double finishedAt = s.Scene.GetTime().Now();
  s.Run(6.0);
  ASSERT_GE(s.Bursts.size(), 6u);
  EXPECT_NEAR(s.Bursts[0].Time - finishedAt, 3.0, 0.015);
  // The step from one round to the next takes two intervals. Starts fall at about 3.0, 3.3, 3.6,
  // then 4.2, 4.5 and 4.8 s after the win, so 6 s holds both rounds.
  const double gaps[] = {0.3, 0.3, 0.6, 0.3, 0.3};
  for (size_t i = 0; i < 5; ++i)
    EXPECT_NEAR(s.Bursts[i + 1].Time - s.Bursts[i].Time, gaps[i], 0.015) << "burst " << i + 1;
  std::vector<int> first = {s.Bursts[0].Effect, s.Bursts[1].Effect, s.Bursts[2].Effect};
  EXPECT_EQ(first, s.Confetti->Order());
  std::vector<int> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2}));
  for (size_t i = 3; i < 6; ++i) EXPECT_EQ(s.Bursts[i].Effect, first[i - 3]);
}

TEST(ConfettiController, TheOrderFollowsTheLevelSeed) {
  ConfettiScene a(5);
  ConfettiScene b(5);
  a.Level->Finished.Raise(true, 1);
  b.Level->Finished.Raise(true, 1);
  a.Run(3.1);
  b.Run(3.1);
  EXPECT_EQ(a.Confetti->Order(), b.Confetti->Order());
}

TEST(ConfettiController, ALossPlaysNothing) {
  ConfettiScene s(3);
  s.Level->Finished.Raise(false, 3);
  s.Run(6.0);
  EXPECT_TRUE(s.Bursts.empty());
}

TEST(ConfettiController, WithoutEffectsTheRoutineOnlyWaits) {
  ConfettiScene s(0);
  s.Level->Finished.Raise(true, 1);
  // Runs past the 3 s wait, to where bursts would begin; with nothing to play the routine must
  // still give control back each frame.
  s.Run(5.0);
  EXPECT_TRUE(s.Confetti->Order().empty());
}

}  // namespace
