/*
 * These tests cover the path of a sound from a play request to mixed samples: requests go through
 * a bounded single-writer, single-reader ring, and the mixer picks them up at its next render and
 * adds them as voices. Clips of constant value make each output sample a plain sum of value times
 * gain. Because requests wait for a render, the order of Play and Render calls decides which plays
 * fall into the same block.
 */
#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "engine/Audio/Mixer.h"
#include "engine/Audio/PlayCommandRing.h"

namespace {

using Engine::Mixer;
using Engine::SoundClip;

// A clip of `n` samples all at `value`, so what is heard can be read off directly.
SoundClip Flat(size_t n, float value) {
  return {std::vector<float>(n, value), 48000};
}

std::vector<float> Render(Mixer& mixer, int frames) {
  // The filler lies outside the output range, so a sample that Render failed to write would show
  // up. Silence has to be written as zeros and not left alone. Channels are interleaved, so frame
  // f starts at index f times the channel count.
  std::vector<float> out(size_t(frames) * mixer.Channels(), -9.0f);
  mixer.Render(out.data(), frames);
  return out;
}

TEST(PlayCommandRing, RefusesWhenFullAndHandsBackInOrder) {
  Engine::PlayCommandRing<4> ring;
  for (uint16_t i = 0; i < 4; ++i) EXPECT_TRUE(ring.Push({i, 1.0f}));
  EXPECT_FALSE(ring.Push({9, 1.0f}));
  for (uint16_t i = 0; i < 4; ++i) EXPECT_EQ(ring.Pop()->Id, i);
  EXPECT_FALSE(ring.Pop().has_value());
  EXPECT_TRUE(ring.Push({5, 1.0f})) << "room again once read";
}

TEST(PlayCommandRing, OneWriterOneReaderLoseNothingAndKeepOrder) {
  Engine::PlayCommandRing<8> ring;
  constexpr int kCount = 100000;
  std::thread writer([&] {
    // The writer moves on only after a successful push and otherwise tries the same item again,
    // because a full ring refuses instead of waiting. The id wraps at 65536, so the gain carries
    // the sequence number; a float holds whole numbers up to 100000 exactly.
    for (int i = 0; i < kCount;)
      if (ring.Push({uint16_t(i % 65536), float(i)})) ++i;
  });
  int next = 0;
  while (next < kCount)
    if (auto c = ring.Pop()) {
      ASSERT_EQ(c->Gain, float(next));
      ++next;
    }
  writer.join();
}

TEST(Mixer, StartsAtTheNextRenderSumsOverlapsAndEndsOnTime) {
  Mixer mixer({Flat(100, 0.5f), Flat(30, 0.25f)}, 2, 1.0f);
  EXPECT_EQ(Render(mixer, 10), std::vector<float>(20, 0.0f)) << "silent before anything plays";
  ASSERT_TRUE(mixer.Play(0, 1.0f));
  auto a = Render(mixer, 50);
  EXPECT_EQ(a[0], 0.5f);
  EXPECT_EQ(a[1], 0.5f) << "every channel gets the signal";
  // The first clip is 50 samples in when this one joins, so the next block sums 0.5 and 0.25 * 0.5
  // for 30 frames and the first clip runs out at frame 50. Indices are doubled for the two
  // channels.
  ASSERT_TRUE(mixer.Play(1, 0.5f));
  auto b = Render(mixer, 80);
  EXPECT_FLOAT_EQ(b[0], 0.5f + 0.125f);
  EXPECT_FLOAT_EQ(b[29 * 2], 0.625f);
  EXPECT_FLOAT_EQ(b[30 * 2], 0.5f) << "the short one has ended";
  EXPECT_FLOAT_EQ(b[49 * 2], 0.5f);
  EXPECT_EQ(b[50 * 2], 0.0f) << "the long one ended after its 100 samples";
}

TEST(Mixer, RefusesUnknownOrBadSoundsAndClampsGainAndOutput) {
  Mixer mixer({Flat(10, 0.8f), SoundClip{}, Flat(10, 0.8f)}, 1, 1.0f);
  EXPECT_FALSE(mixer.Play(3, 1.0f));
  EXPECT_FALSE(mixer.Play(1, 1.0f)) << "an empty clip";
  EXPECT_FALSE(mixer.Play(0, std::numeric_limits<float>::quiet_NaN()));
  EXPECT_TRUE(mixer.Play(0, 7.0f));
  // Sound 2 equals sound 0 but has its own id, since two plays of one id in a block would become a
  // single voice.
  EXPECT_TRUE(mixer.Play(2, 1.0f));
  EXPECT_FLOAT_EQ(Render(mixer, 1)[0], 1.0f) << "1.6 in sum, clamped";
  mixer.Render(nullptr, 10);  // nothing to write into: nothing happens
}

TEST(Mixer, TheSameSoundTwiceInOneBlockPlaysOnceAtTheLouderGain) {
  Mixer mixer({Flat(100, 0.5f)}, 1, 1.0f);
  mixer.Play(0, 0.4f);
  mixer.Play(0, 0.8f);
  mixer.Play(0, 0.4f);
  // The loudest request wins whatever its place in the order: 0.5 * 0.8 = 0.4. Summing the three
  // would have given 0.8.
  EXPECT_FLOAT_EQ(Render(mixer, 10)[0], 0.4f);
  mixer.Play(0, 0.4f);  // a later block: a second voice on top of the first
  EXPECT_FLOAT_EQ(Render(mixer, 1)[0], 0.4f + 0.2f);
}

TEST(Mixer, AFullHandOffRefusesAndCountsAndAllVoicesBusyStealsTheOldest) {
  std::vector<SoundClip> clips;
  // Sound i has the level 0.001 * (i + 1), so the sum shows which voices are sounding.
  for (int i = 0; i < 18; ++i) clips.push_back(Flat(1000, 0.001f * float(i + 1)));
  Mixer mixer(std::move(clips), 1, 1.0f);
  for (size_t i = 0; i < Mixer::kQueueCapacity; ++i) ASSERT_TRUE(mixer.Play(0, 1.0f));
  EXPECT_FALSE(mixer.Play(0, 1.0f));
  EXPECT_EQ(mixer.Refused(), 1u);
  EXPECT_EQ(mixer.Played(), Mixer::kQueueCapacity);
  Render(mixer, 1);
  // Sixteen different sounds fill every voice, one apart in age.
  for (uint16_t id = 1; id <= 16; ++id) {
    // Rendering after each play empties the ring and gives each voice a different age, which makes
    // the oldest one unambiguous.
    ASSERT_TRUE(mixer.Play(id, 1.0f));
    Render(mixer, 1);
  }
  // The 64 plays of sound 0 came in one block and took one voice; it was the oldest when sound
  // 16 came, so the voices now hold sounds 1..16.
  float all = 0.0f;
  for (int i = 1; i <= 16; ++i) all += 0.001f * float(i + 1);
  ASSERT_TRUE(mixer.Play(17, 1.0f));
  // Sounds 1 to 16 add up to 0.152. Losing sound 1 (0.002) and gaining sound 17 (0.018) gives
  // 0.168.
  EXPECT_NEAR(Render(mixer, 1)[0], all - 0.002f + 0.018f, 1e-5f) << "the oldest, sound 1, gave way";
}

TEST(Mixer, MuteFadesOutQuicklyAndVoicesGoOnAdvancing) {
  Mixer mixer({Flat(48000, 0.5f)}, 1, 1.0f);
  mixer.Play(0, 1.0f);
  Render(mixer, 100);
  mixer.SetMuted(true);
  EXPECT_TRUE(mixer.Muted());
  const auto fading = Render(mixer, 480);
  EXPECT_GT(fading[0], 0.4f) << "no hard cut";
  EXPECT_EQ(fading[300], 0.0f) << "silent within 5 ms (240 samples)";
  // Runs past the end of the 48000-sample clip while muted. Had the voice paused instead of
  // advancing, the rest of it would be heard after unmuting.
  Render(mixer, 48000);
  mixer.SetMuted(false);
  EXPECT_EQ(Render(mixer, 480)[400], 0.0f) << "a sound that ended while muted is not heard later";
}

}  // namespace
