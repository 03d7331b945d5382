/*
 * Passes sounds and mute changes to the attached sink, keeping the mute state for one attached
 * later.
 */
#include "engine/Audio/SoundQueue.h"

namespace Engine {

void SoundQueue::SetSink(SoundSink* sink) {
  _sink = sink;
  if (_sink) _sink->SetMuted(_muted);
}

bool SoundQueue::Post(SoundId id, float gain) {
  return _sink != nullptr && _sink->Play(id, gain);
}

void SoundQueue::SetMuted(bool muted) {
  _muted = muted;
  if (_sink) _sink->SetMuted(muted);
}

}  // namespace Engine
