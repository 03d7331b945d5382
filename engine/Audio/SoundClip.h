#pragma once
// A finished sound: mono float samples in -1..1 at one sample rate. Built before the mixer starts
// and never changed while it runs, so the audio thread reads it without locks.
#include <vector>

namespace Engine {

struct SoundClip {
  std::vector<float> Samples;
  int SampleRate = 48000;

  double Seconds() const { return SampleRate > 0 ? double(Samples.size()) / SampleRate : 0.0; }
};

}  // namespace Engine
