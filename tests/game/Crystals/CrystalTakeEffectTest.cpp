/*
 * Checks that a pooled take effect plays at the given position and goes back to its pool once its
 * particles are gone. Both tests use a pool of one, call Play, and step the scene until the effect
 * turns idle. The second attaches an extra, shorter particle system to show that the return waits
 * for the longer one.
 */
#include <gtest/gtest.h>

#include "CrystalFixture.h"

namespace {

using CrystalTest::CrystalScene;
using Mazes::Crystals::CrystalTakeEffect;

TEST(CrystalTakeEffect, PlaysWhereTheCrystalWasAndReturnsOnceItsParticlesStop) {
  CrystalScene s;
  s.Build(1);
  auto& effect = s.Pools->Take<CrystalTakeEffect>();
  auto& particles = *effect.GetComponent<Engine::ParticleSystem>();

  // Twice, as a pooled effect must also come back after its second burst.
  for (int use = 0; use < 2; ++use) {
    SCOPED_TRACE(use);
    auto& playing = use == 0 ? effect : s.Pools->Take<CrystalTakeEffect>();
    ASSERT_EQ(&playing, &effect);
    playing.Play({5.0f, 1.0f, -7.0f});
    EXPECT_EQ(effect.GetTransform().Position(), Engine::Vec3(5.0f, 1.0f, -7.0f));
    EXPECT_TRUE(particles.IsPlaying());

    int frames = 0;
    // The 200-frame cap, 4 seconds, turns an effect that fails to return into a failed assertion
    // instead of an endless loop.
    while (!effect.IsIdle() && frames < 200) {
      EXPECT_TRUE(effect.GetGameObject().ActiveSelf());
      EXPECT_TRUE(particles.IsAlive());
      s.Step();
      ++frames;
    }
    ASSERT_TRUE(effect.IsIdle());
    // Burst of 0.1 s, particles of 0.3 s: gone after about 0.3 s.
    EXPECT_GE(frames, 14);
    EXPECT_FALSE(effect.GetGameObject().ActiveSelf());
    EXPECT_EQ(effect.GetTransform().Parent(), &s.PoolNode->GetTransform());
    EXPECT_EQ(effect.GetTransform().LocalPosition(), Engine::kVec3Zero);
  }
}

TEST(CrystalTakeEffect, AShorterSystemBesideTheBurstDoesNotSendItBackEarly) {
  CrystalScene s;
  s.Build(1);
  auto& effect = s.Pools->Take<CrystalTakeEffect>();
  auto& burst = *effect.GetComponent<Engine::ParticleSystem>();
  auto& flash = effect.GetGameObject().AddComponent<Engine::ParticleSystem>();
  // Its particles live 0.05 s against 0.3 s for the effect's own burst, so it stops first.
  flash.SetSettings(CrystalTest::Burst(0.05f));

  effect.Play({0.0f, 0.0f, 0.0f});
  flash.Play();
  for (int frames = 0; !flash.IsStopped() && frames < 100; ++frames) s.Step();
  ASSERT_TRUE(flash.IsStopped());

  EXPECT_FALSE(effect.IsIdle());
  EXPECT_TRUE(burst.IsAlive());
  s.StepSeconds(1.0);
  EXPECT_TRUE(effect.IsIdle());
}

}  // namespace
