#include "backend/AudioOutput.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#if defined(__unix__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Backend {

namespace {
constexpr int kWantedRate = 48000;
// About 10 ms at 48 kHz: short enough that a pick-up is heard with its flash.
constexpr int kWantedFrames = 512;
// The sound libraries under SDL print their own complaints to stderr while SDL probes them (a
// machine without a sound card gets a screenful). SDL's error string says what matters, in our
// one line, so their stderr is set aside while the device is opened.
class QuietStderr {
 public:
  QuietStderr() {
#if defined(__unix__)
    std::fflush(stderr);
    _saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (_saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
#endif
  }
  ~QuietStderr() {
#if defined(__unix__)
    if (_saved < 0) return;
    std::fflush(stderr);
    dup2(_saved, STDERR_FILENO);
    close(_saved);
#endif
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int _saved = -1;
};

}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::Open(const ClipMaker& makeClips, std::string& error) {
  const QuietStderr quiet;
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
