#include "game/General/SoundCues.h"

#include "engine/Audio/SoundQueue.h"
#include "engine/Core/Component.h"
#include "engine/Core/GameObject.h"
#include "engine/Core/Scene.h"
#include "game/Participants/Participant.h"

namespace General {

namespace {

using Engine::ToneLayer;
using Engine::Waveform;

// Notes of the win and loss tunes.
constexpr float kC5 = 523.25f, kE5 = 659.25f, kG5 = 783.99f, kC6 = 1046.5f;
constexpr float kG4 = 392.0f, kEb4 = 311.13f, kC4 = 261.63f;

ToneLayer Tone(float start, float duration, float fromHz, float toHz, Waveform wave, float gain,
               float attack = 0.004f, float release = 0.04f) {
  return {start, duration, fromHz, toHz, wave, gain, attack, release};
}

}  // namespace

std::vector<Engine::SoundRecipe> SoundCues::Recipes() {
  std::vector<Engine::SoundRecipe> r(static_cast<size_t>(SoundCue::Count));
  // A bright upward blip, short enough to repeat quickly while running through a row.
  r[size_t(SoundCue::PickUp)].Layers = {
      Tone(0.0f, 0.06f, 1318.5f, 1568.0f, Waveform::Sine, 0.55f, 0.002f, 0.02f),
      Tone(0.05f, 0.08f, 1760.0f, 2093.0f, Waveform::Sine, 0.45f, 0.002f, 0.05f),
  };
  // A soft coin tick per crystal (several in half a second).
  r[size_t(SoundCue::Pay)].Layers = {
      Tone(0.0f, 0.05f, 988.0f, 988.0f, Waveform::Triangle, 0.5f, 0.001f, 0.035f),
      Tone(0.0f, 0.07f, 1976.0f, 1976.0f, Waveform::Sine, 0.25f, 0.001f, 0.06f),
  };
  // A rising sweep with a shimmer on top: the way on is open.
  r[size_t(SoundCue::PortalOpen)].Layers = {
      Tone(0.0f, 0.45f, 300.0f, 900.0f, Waveform::Triangle, 0.45f, 0.02f, 0.15f),
      Tone(0.1f, 0.45f, 1200.0f, 2400.0f, Waveform::Sine, 0.2f, 0.05f, 0.25f),
  };
  // A falling buzz over a short burst of noise.
  r[size_t(SoundCue::Death)].Layers = {
      Tone(0.0f, 0.4f, 440.0f, 110.0f, Waveform::Square, 0.25f, 0.003f, 0.12f),
      Tone(0.0f, 0.12f, 1.0f, 1.0f, Waveform::Noise, 0.35f, 0.001f, 0.1f),
  };
  // A dull bonk.
  r[size_t(SoundCue::Stun)].Layers = {
      Tone(0.0f, 0.25f, 220.0f, 90.0f, Waveform::Sine, 0.7f, 0.002f, 0.15f),
      Tone(0.0f, 0.05f, 1.0f, 1.0f, Waveform::Noise, 0.25f, 0.001f, 0.04f),
  };
  // A major arpeggio up to a held top note.
  r[size_t(SoundCue::Win)].Layers = {
      Tone(0.0f, 0.14f, kC5, kC5, Waveform::Triangle, 0.5f),
      Tone(0.12f, 0.14f, kE5, kE5, Waveform::Triangle, 0.5f),
      Tone(0.24f, 0.14f, kG5, kG5, Waveform::Triangle, 0.5f),
      Tone(0.36f, 0.5f, kC6, kC6, Waveform::Triangle, 0.55f, 0.004f, 0.3f),
      Tone(0.36f, 0.5f, kC5, kC5, Waveform::Sine, 0.3f, 0.004f, 0.3f),
  };
  // Three slow notes down, in minor.
  r[size_t(SoundCue::Loss)].Layers = {
      Tone(0.0f, 0.2f, kG4, kG4, Waveform::Triangle, 0.5f),
      Tone(0.2f, 0.2f, kEb4, kEb4, Waveform::Triangle, 0.5f),
      Tone(0.4f, 0.5f, kC4, kC4 * 0.97f, Waveform::Triangle, 0.55f, 0.004f, 0.3f),
  };
  // A short click.
  r[size_t(SoundCue::Button)].Layers = {
      Tone(0.0f, 0.035f, 700.0f, 600.0f, Waveform::Sine, 0.6f, 0.001f, 0.03f),
  };
  return r;
}

std::vector<Engine::SoundClip> SoundCues::Synthesize(int sampleRate) {
  std::vector<Engine::SoundClip> clips;
  for (const Engine::SoundRecipe& recipe : Recipes())
    clips.push_back(Engine::SoundSynth::Render(recipe, sampleRate));
  return clips;
}

void SoundCues::Play(Engine::Scene& scene, SoundCue cue, float gain) {
  if (auto* queue = scene.FindSystem<Engine::SoundQueue>()) queue->Post(Engine::SoundId(cue), gain);
}

void SoundCues::PlayFor(Engine::Scene& scene, SoundCue cue, Team team) {
  if (team == Team::PlayerTeam) return Play(scene, cue);
  switch (cue) {
    case SoundCue::PickUp:
    case SoundCue::Pay:
      return;
    default:
      return Play(scene, cue, 0.4f);
  }
}

void SoundCues::PlayFrom(const Engine::Component& source, SoundCue cue) {
  const auto* racer = source.GetGameObject().GetComponentInParent<Participants::Participant>();
  if (racer) return PlayFor(source.GetScene(), cue, racer->Team());
  Play(source.GetScene(), cue);
}

}  // namespace General
