/*
 * Turns queued play requests into output samples. Play checks and queues a request; Render first
 * drains the queue through Start, which assigns voices, then sums the voices frame by frame under
 * the master gain and mute fade. Voices and fade level are touched by Render and Start alone, so
 * they need no lock.
 */
#include "engine/Audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Engine {

namespace {
// Fade length for mute and unmute.
constexpr float kFadeSeconds = 0.005f;
}  // namespace

// The fade step is the level change per frame: at 48000 Hz, 5 ms is 240 frames, so each moves it
// by 1/240.
Mixer::Mixer(std::vector<SoundClip> clips, int channels, float masterGain)
    : _clips(std::move(clips)),
      _channels(std::clamp(channels, 1, 8)),
      _sampleRate(_clips.empty() ? 48000 : _clips.front().SampleRate),
      _masterGain(std::isfinite(masterGain) ? std::clamp(masterGain, 0.0f, 1.0f) : 0.6f),
      _fadeStep(1.0f / std::max(1.0f, kFadeSeconds * float(_sampleRate))) {}

bool Mixer::Play(SoundId id, float gain) {
  // Rejected here so that Start can index the clip table, and Render read a first sample, without
  // checks.
  if (id >= _clips.size() || _clips[id].Samples.empty()) return false;
  if (!std::isfinite(gain)) return false;
  if (_queue.Push({id, std::clamp(gain, 0.0f, 1.0f)})) {
    _played.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  _refused.fetch_add(1, std::memory_order_relaxed);
  return false;
}

void Mixer::SetMuted(bool muted) {
  _muted.store(muted, std::memory_order_relaxed);
}

void Mixer::Start(const PlayCommand& command) {
  const SoundClip* clip = &_clips[command.Id];
  Voice* chosen = nullptr;
  // The queue is drained before mixing, so a voice still at position 0 was started in this same
  // Render.
  for (Voice& v : _voices) {
    // The same sound twice in one block would play in phase at double loudness: once is enough.
    if (v.Clip == clip && v.Position == 0) {
      v.Gain = std::max(v.Gain, command.Gain);
      return;
    }
  }
  // A free voice wins; otherwise the one furthest into its clip is cut off.
  for (Voice& v : _voices) {
    if (v.Clip == nullptr) {
      chosen = &v;
      break;
    }
    if (chosen == nullptr || v.Position > chosen->Position) chosen = &v;
  }
  chosen->Clip = clip;
  chosen->Position = 0;
  chosen->Gain = command.Gain;
}

void Mixer::Render(float* out, int frames) {
  if (out == nullptr || frames <= 0) return;
  while (auto command = _queue.Pop()) Start(*command);
  const float target = _muted.load(std::memory_order_relaxed) ? 0.0f : 1.0f;
  for (int f = 0; f < frames; ++f) {
    float sum = 0.0f;
    for (Voice& v : _voices) {
      if (v.Clip == nullptr) continue;
      sum += v.Clip->Samples[v.Position] * v.Gain;
      if (++v.Position >= v.Clip->Samples.size()) v.Clip = nullptr;
    }
    if (_level < target) _level = std::min(target, _level + _fadeStep);
    if (_level > target) _level = std::max(target, _level - _fadeStep);
    const float s = std::clamp(sum * _masterGain * _level, -1.0f, 1.0f);
    for (int c = 0; c < _channels; ++c) out[f * _channels + c] = s;
  }
}

}  // namespace Engine
