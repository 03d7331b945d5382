/*
 * These tests render recipes of tone layers into sample clips and judge the result by length, peak
 * and number of zero crossings. Counting sign changes stands in for measuring pitch, since a tone
 * crosses zero twice per cycle. The last test feeds layers with unusable numbers, which must add
 * nothing to the clip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/Audio/SoundSynth.h"

namespace {

using Engine::SoundRecipe;
using Engine::SoundSynth;
using Engine::ToneLayer;
using Engine::Waveform;

// Looks at the half-open range from `from` to `to`. Zero counts as not negative, so a silent
// stretch gives no changes.
int SignChanges(const std::vector<float>& s, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to; ++i)
    if ((s[i - 1] < 0.0f) != (s[i] < 0.0f)) ++n;
  return n;
}

TEST(SoundSynth, LayersAddUpOverTheLongestAndKeepTheirPitch) {
  SoundRecipe r;
  // The second layer starts at 0.2 s and lasts 0.1 s, so the clip is 0.3 s long: 14400 samples at
  // 48000 per second. Its 250 Hz make 25 cycles and about 50 crossings; the tolerance of 2 allows
  // for the edges.
  r.Layers = {{0.0f, 0.1f, 1000.0f, 1000.0f, Waveform::Sine, 0.5f, 0.0f, 0.0f},
              {0.2f, 0.1f, 250.0f, 250.0f, Waveform::Square, 0.5f, 0.0f, 0.0f}};
  const Engine::SoundClip clip = SoundSynth::Render(r, 48000);
  ASSERT_EQ(clip.Samples.size(), 14400u) << "the clip ends where the last layer does";
  // 1 kHz for 0.1 s crosses zero about 200 times; the gap between the layers is silent.
  EXPECT_NEAR(SignChanges(clip.Samples, 0, 4800), 200, 2);
  for (size_t i = 4800; i < 9600; ++i) ASSERT_EQ(clip.Samples[i], 0.0f) << i;
  EXPECT_NEAR(SignChanges(clip.Samples, 9600, 14400), 50, 2);
  EXPECT_EQ(SoundSynth::Render(r, 48000).Samples, clip.Samples) << "deterministic";
}

TEST(SoundSynth, GlidesFadeAndClampWithoutClicks) {
  SoundRecipe r;
  // Two loud layers in phase: the sum would reach 1.8 and is clamped.
  r.Layers = {{0.0f, 0.2f, 200.0f, 800.0f, Waveform::Triangle, 0.9f, 0.01f, 0.05f},
              {0.0f, 0.2f, 200.0f, 800.0f, Waveform::Triangle, 0.9f, 0.01f, 0.05f}};
  const auto s = SoundSynth::Render(r, 48000).Samples;
  float peak = 0.0f;
  for (float v : s) peak = std::max(peak, std::abs(v));
  // The layers are identical and so peak together. The result must reach full scale exactly and
  // not go beyond it.
  EXPECT_FLOAT_EQ(peak, 1.0f);
  EXPECT_EQ(s.front(), 0.0f) << "the attack starts from silence";
  EXPECT_LT(std::abs(s.back()), 0.01f) << "the release ends in silence";
  // The glide goes up: the last tenth crosses zero about four times as often as the first.
  const size_t tenth = s.size() / 10;
  const int low = SignChanges(s, 0, tenth);
  const int high = SignChanges(s, s.size() - tenth, s.size());
  // The pitch rises from 200 to 800 Hz, a factor of four. Asking for more than three leaves room
  // because the pitch is still moving inside both tenths.
  EXPECT_GT(high, low * 3);
}

TEST(SoundSynth, UnusableLayersAreSkipped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  SoundRecipe r;
  // Each layer has one bad value: a NaN duration, a zero start frequency, an infinite start, a
  // negative start, a negative duration and a NaN end frequency. With all of them skipped the clip
  // is empty, just as for a recipe without layers.
  r.Layers = {{0.0f, nan, 440.0f, 440.0f},   {0.0f, 0.1f, 0.0f, 440.0f},
              {inf, 0.1f, 440.0f, 440.0f},   {-1.0f, 0.1f, 440.0f, 440.0f},
              {0.0f, -0.1f, 440.0f, 440.0f}, {0.0f, 0.1f, 440.0f, nan}};
  EXPECT_TRUE(SoundSynth::Render(r, 48000).Samples.empty());
  EXPECT_TRUE(SoundSynth::Render({}, 48000).Samples.empty());
}

}  // namespace
