#pragma once
// The scene's way to make a sound: game code posts a sound by id and the queue passes it to the
// sink the front end attached (the mixer of a window run). With no sink (headless runs,
// screenshots, a machine without an audio device) posting does nothing, so the game plays the
// same with or without sound. Main thread only; lives as long as its scene, across reloads.
#include <cstdint>

#include "engine/Audio/SoundId.h"
#include "engine/Audio/SoundSink.h"
#include "engine/Core/SceneSystem.h"

namespace Engine {

class SoundQueue : public SceneSystem {
 public:
  explicit SoundQueue(Scene& scene) : SceneSystem(scene) {}

  // `sink` must outlive the queue or be detached (null) before it goes. Attaching applies the
  // queue's mute state to it.
  void SetSink(SoundSink* sink);
  SoundSink* Sink() const { return _sink; }

  // `gain` [Limits: 0..1]. True when a sink took it.
  bool Post(SoundId id, float gain = 1.0f);

  // Kept here as well, so a sink attached later starts muted too.
  void SetMuted(bool muted);
  bool Muted() const { return _muted; }

 private:
  SoundSink* _sink = nullptr;
  bool _muted = false;
};

}  // namespace Engine
