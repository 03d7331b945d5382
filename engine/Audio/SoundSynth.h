#pragma once
// Makes the game's effects from a few tone layers at start-up, so no recorded asset is needed.
// A recipe is a list of layers, each a tone (or noise) that glides from one pitch to another
// under a linear attack and a release; the layers add up and the clip is as long as the latest
// layer's end. Rendering is deterministic: the same recipe gives the same samples.
#include <vector>

#include "engine/Audio/SoundClip.h"

namespace Engine {

enum class Waveform { Sine, Triangle, Square, Noise };

struct ToneLayer {
  float Start = 0.0f;     // seconds from the clip's start [Limits: >= 0]
  float Duration = 0.1f;  // seconds [Limits: > 0]
  float FromHz = 440.0f;  // pitch at the layer's start (ignored by Noise) [Limits: > 0]
  float ToHz = 440.0f;    // pitch at its end; the glide is even in musical steps
  Waveform Wave = Waveform::Sine;
  float Gain = 0.5f;      // peak amplitude [Limits: 0..1]
  float Attack = 0.005f;  // seconds of fade-in
  float Release = 0.05f;  // seconds of fade-out at the end; both are shortened to fit
};

struct SoundRecipe {
  std::vector<ToneLayer> Layers;
};

class SoundSynth {
 public:
  // Layers with a non-finite or non-positive duration or pitch are skipped; the sum is clamped
  // to -1..1. `sampleRate` [Limits: 8000..192000].
  static SoundClip Render(const SoundRecipe& recipe, int sampleRate);
};

}  // namespace Engine
