#pragma once
// Sound out of the default audio device through SDL2: the device's callback pulls samples from
// our own mixer on SDL's audio thread. The clips are made by the caller once the device's sample
// rate is known, before the first callback, and never change afterwards.
//
// Lifecycle: Open() initialises SDL audio and starts the device; the destructor stops the device
// (no callback runs after it returns) before the mixer goes. Open and destroy on the main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio/Mixer.h"
#include "engine/Audio/SoundClip.h"

namespace Backend {

class AudioOutput {
 public:
  using ClipMaker = std::function<std::vector<Engine::SoundClip>(int sampleRate)>;

  // Null, with SDL's reason in `error`, when no device can be opened; the game then plays
  // silently.
  static std::unique_ptr<AudioOutput> Open(const ClipMaker& makeClips, std::string& error);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // The sink to attach to the scene's SoundQueue (game thread only).
  Engine::Mixer& GetMixer() { return *_mixer; }
  int SampleRate() const { return _mixer->SampleRate(); }
  int Channels() const { return _mixer->Channels(); }
  const std::string& DriverName() const { return _driver; }

 private:
  AudioOutput() = default;
  static void Callback(void* self, unsigned char* stream, int bytes);

  std::unique_ptr<Engine::Mixer> _mixer;
  unsigned _device = 0;
  std::string _driver;
};

}  // namespace Backend
