#pragma once
// Our own small mixer: a fixed set of voices playing clips, summed into an interleaved float
// buffer. The game thread calls Play and SetMuted (through SoundSink); the audio thread (or a
// test rendering offline) calls Render. They share only the lock-free command ring and an
// atomic flag, and Render allocates nothing.
//
// Timing: a sound played between two Render calls starts at the first sample of the next one.
// The same sound played more than once before one Render starts once, at the largest gain asked
// for (three portals opening together do not triple in loudness). With every voice busy, a new
// sound takes the voice that has played longest. Mute fades the
// output to silence within a few milliseconds (no click) while voices go on advancing, so a sound
// that ended while muted is not heard later.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/Audio/PlayCommandRing.h"
#include "engine/Audio/SoundClip.h"
#include "engine/Audio/SoundSink.h"

namespace Engine {

class Mixer final : public SoundSink {
 public:
  static constexpr int kVoices = 16;
  static constexpr size_t kQueueCapacity = 64;

  // `clips` are indexed by SoundId and must share one sample rate, the device's. `channels`
  // [Limits: 1..8] is the interleaving of Render's buffer; every channel gets the same signal.
  // `masterGain` [Limits: 0..1] leaves headroom for sounds that overlap.
  Mixer(std::vector<SoundClip> clips, int channels, float masterGain = 0.6f);

  // Game thread.
  bool Play(SoundId id, float gain) override;
  void SetMuted(bool muted) override;
  bool Muted() const { return _muted.load(std::memory_order_relaxed); }

  // Audio thread: fills `frames` frames of `Channels()` floats each, overwriting `out`.
  void Render(float* out, int frames);

  int Channels() const { return _channels; }
  int SampleRate() const { return _sampleRate; }
  // Sounds handed over, and sounds refused because the hand-off was full (any thread).
  uint32_t Played() const { return _played.load(std::memory_order_relaxed); }
  uint32_t Refused() const { return _refused.load(std::memory_order_relaxed); }

 private:
  struct Voice {
    const SoundClip* Clip = nullptr;
    size_t Position = 0;
    float Gain = 0.0f;
  };

  void Start(const PlayCommand& command);

  std::vector<SoundClip> _clips;
  int _channels;
  int _sampleRate;
  float _masterGain;
  float _fadeStep;
  float _level = 1.0f;  // audio thread: the current mute fade, 0..1
  std::array<Voice, kVoices> _voices{};
  PlayCommandRing<kQueueCapacity> _queue;
  std::atomic<bool> _muted{false};
  std::atomic<uint32_t> _played{0};
  std::atomic<uint32_t> _refused{0};
};

}  // namespace Engine
