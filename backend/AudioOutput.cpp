#include "backend/AudioOutput.h"

#include <SDL.h>

#include <cstring>

namespace Backend {

namespace {
constexpr int kWantedRate = 48000;
// About 10 ms at 48 kHz: short enough that a pick-up is heard with its flash.
constexpr int kWantedFrames = 512;
}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::Open(const ClipMaker& makeClips, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<AudioOutput> out(new AudioOutput());
  SDL_AudioSpec wanted{};
  wanted.freq = kWantedRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = kWantedFrames;
  wanted.callback = &AudioOutput::Callback;
  wanted.userdata = out.get();
  SDL_AudioSpec got{};
  // The format stays ours (SDL converts if it must); rate and channels follow the device.
  out->_device =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &got,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (out->_device == 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  if (const char* driver = SDL_GetCurrentAudioDriver()) out->_driver = driver;
  // The device is opened paused, so the callback sees the mixer only once it is whole.
  out->_mixer = std::make_unique<Engine::Mixer>(
      makeClips ? makeClips(got.freq) : std::vector<Engine::SoundClip>{}, got.channels);
  SDL_PauseAudioDevice(out->_device, 0);
  return out;
}

AudioOutput::~AudioOutput() {
  if (_device != 0) {
    SDL_CloseAudioDevice(_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void AudioOutput::Callback(void* self, unsigned char* stream, int bytes) {
  auto* out = static_cast<AudioOutput*>(self);
  const int frameBytes = int(sizeof(float)) * (out->_mixer ? out->_mixer->Channels() : 1);
  if (!out->_mixer || bytes % frameBytes != 0) {
    std::memset(stream, 0, size_t(bytes));
    return;
  }
  out->_mixer->Render(reinterpret_cast<float*>(stream), bytes / frameBytes);
}

}  // namespace Backend
