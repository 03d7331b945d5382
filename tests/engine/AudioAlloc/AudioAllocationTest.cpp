#include <gtest/gtest.h>

#include <vector>

#include "AllocationCounter.h"
#include "engine/Audio/Mixer.h"
#include "engine/Audio/SoundSynth.h"

namespace {

// What the audio thread runs in its callback, and what the game thread does to post, must not
// touch the heap: an allocation there can stall the device and crackle.
TEST(AudioAllocation, PlayingAndRenderingAllocateNothing) {
  Engine::SoundRecipe recipe;
  recipe.Layers = {{0.0f, 0.2f, 440.0f, 880.0f}};
  std::vector<Engine::SoundClip> clips(3, Engine::SoundSynth::Render(recipe, 48000));
  Engine::Mixer mixer(std::move(clips), 2);
  std::vector<float> buffer(512 * 2);
  EngineTest::AllocationCounter counter;
  for (int block = 0; block < 200; ++block) {
    for (int i = 0; i < 5; ++i) mixer.Play(Engine::SoundId((block + i) % 3), 0.7f);
    if (block == 100) mixer.SetMuted(true);
    mixer.Render(buffer.data(), 512);
  }
  EXPECT_EQ(counter.Count(), 0u);
}

}  // namespace
