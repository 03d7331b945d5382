#pragma once
// Where posted sounds go: the mixer in a window run, a recorder in tests, nothing when headless.
// Called from the game thread only.
#include "engine/Audio/SoundId.h"

namespace Engine {

class SoundSink {
 public:
  virtual ~SoundSink() = default;
  // Starts `id` as soon as the audio thread next renders. `gain` [Limits: 0..1] scales this one
  // sound. False when it could not be queued (unknown id, hand-off full); the sound is then lost.
  virtual bool Play(SoundId id, float gain) = 0;
  // Silences (or brings back) everything, sounds already playing included.
  virtual void SetMuted(bool muted) = 0;
};

}  // namespace Engine
