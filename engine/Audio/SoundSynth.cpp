/*
 * Renders a recipe in two passes: the first finds the latest layer end to size the buffer, the
 * second adds each usable layer into it, and the sum is clamped at the end. The noise state starts
 * from a fixed seed on each call and runs on across layers, so a noise layer's samples depend on
 * the noise layers before it.
 */
#include "engine/Audio/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace Engine {

namespace {

// Pitches must be positive even for noise, because the glide divides by FromHz.
bool Usable(const ToneLayer& l) {
  const bool finite = std::isfinite(l.Start) && std::isfinite(l.Duration) &&
                      std::isfinite(l.FromHz) && std::isfinite(l.ToHz) && std::isfinite(l.Gain);
  return finite && l.Start >= 0.0f && l.Duration > 0.0f && l.FromHz > 0.0f && l.ToHz > 0.0f;
}

float Wave(Waveform wave, double phase, uint32_t& noise) {
  switch (wave) {
    case Waveform::Sine:
      return float(std::sin(2.0 * std::numbers::pi * phase));
    case Waveform::Triangle:
      return float(4.0 * std::abs(phase - 0.5) - 1.0);
    case Waveform::Square:
      return phase < 0.5 ? 1.0f : -1.0f;
    case Waveform::Noise:
      noise = noise * 1664525u + 1013904223u;
      // The top 24 bits scale to 0..2, then shift to run from -1 to just below 1.
      return float(noise >> 8) / float(1u << 23) - 1.0f;
  }
  return 0.0f;
}

}  // namespace

SoundClip SoundSynth::Render(const SoundRecipe& recipe, int sampleRate) {
  SoundClip clip;
  clip.SampleRate = std::clamp(sampleRate, 8000, 192000);
  const double rate = clip.SampleRate;
  double end = 0.0;
  for (const ToneLayer& l : recipe.Layers)
    if (Usable(l)) end = std::max(end, double(l.Start) + double(l.Duration));
  // Ten seconds is far beyond any effect; it keeps a wild recipe from eating memory.
  end = std::min(end, 10.0);
  // Less than a thousandth of a sample over (float seconds) does not make a sample more.
  clip.Samples.assign(size_t(std::ceil(end * rate - 1e-3)), 0.0f);

  uint32_t noise = 0x2545F491u;
  for (const ToneLayer& l : recipe.Layers) {
    if (!Usable(l)) continue;
    const size_t first = size_t(double(l.Start) * rate);
    const size_t count = size_t(double(l.Duration) * rate);
    // Each ramp is capped at half the layer so the two cannot overlap: an attack of 0.08 in a 0.1
    // second layer becomes 0.05.
    const double attack = std::clamp(double(l.Attack), 0.0, double(l.Duration) / 2) * rate;
    const double release = std::clamp(double(l.Release), 0.0, double(l.Duration) / 2) * rate;
    const float gain = std::clamp(l.Gain, 0.0f, 1.0f);
    const double ratio = double(l.ToHz) / double(l.FromHz);
    double phase = 0.0;
    for (size_t i = 0; i < count && first + i < clip.Samples.size(); ++i) {
      const double t = double(i) / double(count);
      double envelope = 1.0;
      if (attack > 0.0 && double(i) < attack) envelope = double(i) / attack;
      const double left = double(count - i);
      if (release > 0.0 && left < release) envelope = std::min(envelope, left / release);
      clip.Samples[first + i] += gain * float(envelope) * Wave(l.Wave, phase, noise);
      // Adding up the momentary pitch keeps the wave unbroken while it glides; halfway from 440 to
      // 880 Hz it is about 622.
      phase += double(l.FromHz) * std::pow(ratio, t) / rate;
      // Square and triangle need a phase within 0..1.
      phase -= std::floor(phase);
    }
  }
  for (float& s : clip.Samples) s = std::clamp(s, -1.0f, 1.0f);
  return clip;
}

}  // namespace Engine
