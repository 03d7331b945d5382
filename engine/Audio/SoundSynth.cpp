#include "engine/Audio/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace Engine {

namespace {

bool Usable(const ToneLayer& l) {
  const bool finite = std::isfinite(l.start) && std::isfinite(l.duration) &&
                      std::isfinite(l.fromHz) && std::isfinite(l.toHz) && std::isfinite(l.gain);
  return finite && l.start >= 0.0f && l.duration > 0.0f && l.fromHz > 0.0f && l.toHz > 0.0f;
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
      return float(noise >> 8) / float(1u << 23) - 1.0f;
  }
  return 0.0f;
}

}  // namespace

SoundClip SoundSynth::Render(const SoundRecipe& recipe, int sampleRate) {
  SoundClip clip;
  clip.sampleRate = std::clamp(sampleRate, 8000, 192000);
  const double rate = clip.sampleRate;
  double end = 0.0;
  for (const ToneLayer& l : recipe.layers)
    if (Usable(l)) end = std::max(end, double(l.start) + double(l.duration));
  // Ten seconds is far beyond any effect; it keeps a wild recipe from eating memory.
  end = std::min(end, 10.0);
  // Less than a thousandth of a sample over (float seconds) does not make a sample more.
  clip.samples.assign(size_t(std::ceil(end * rate - 1e-3)), 0.0f);

  uint32_t noise = 0x2545F491u;
  for (const ToneLayer& l : recipe.layers) {
    if (!Usable(l)) continue;
    const size_t first = size_t(double(l.start) * rate);
    const size_t count = size_t(double(l.duration) * rate);
    const double attack = std::clamp(double(l.attack), 0.0, double(l.duration) / 2) * rate;
    const double release = std::clamp(double(l.release), 0.0, double(l.duration) / 2) * rate;
    const float gain = std::clamp(l.gain, 0.0f, 1.0f);
    const double ratio = double(l.toHz) / double(l.fromHz);
    double phase = 0.0;
    for (size_t i = 0; i < count && first + i < clip.samples.size(); ++i) {
      const double t = double(i) / double(count);
      double envelope = 1.0;
      if (attack > 0.0 && double(i) < attack) envelope = double(i) / attack;
      const double left = double(count - i);
      if (release > 0.0 && left < release) envelope = std::min(envelope, left / release);
      clip.samples[first + i] += gain * float(envelope) * Wave(l.wave, phase, noise);
      phase += double(l.fromHz) * std::pow(ratio, t) / rate;
      phase -= std::floor(phase);
    }
  }
  for (float& s : clip.samples) s = std::clamp(s, -1.0f, 1.0f);
  return clip;
}

}  // namespace Engine
