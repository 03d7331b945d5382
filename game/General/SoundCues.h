#pragma once
// The game's sound effects: which cues there are, how each is made, and who hears what. The
// clips are synthesized once when the front end opens its audio device; game code only posts
// cues, through the scene's SoundQueue, and never learns whether a device exists.
//
// Who hears what: the player's own pick-ups, payments and portal are at full level; a rival's
// death or opening portal is quieter, and a rival's pick-ups and payments are not heard at all
// (four racers collecting at once would be a constant chatter).
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Audio/SoundClip.h"
#include "engine/Audio/SoundSynth.h"
#include "game/General/Team.h"

namespace Engine {
class Component;
class Scene;
}  // namespace Engine

namespace General {

enum class SoundCue : uint16_t {
  PickUp,      // a crystal joined the back
  Pay,         // one crystal left for a portal
  PortalOpen,  // a portal's cost was paid (or it was forced open)
  Death,       // a monster caught someone
  Stun,        // the player ran into a bot
  Win,         // the player finished first
  Loss,        // the player finished, not first
  Button,      // an interface button was pressed
  Count
};

class SoundCues {
 public:
  // Settings key: 1 when the player muted the game. Files from before sound simply lack it,
  // which reads as "not muted".
  static constexpr std::string_view kMutedKey = "SoundMuted";

  // One recipe per cue, in the order of SoundCue.
  static std::vector<Engine::SoundRecipe> Recipes();
  // Every cue rendered at `sampleRate`, indexed by SoundCue, for the mixer.
  static std::vector<Engine::SoundClip> Synthesize(int sampleRate);

  static void Play(Engine::Scene& scene, SoundCue cue, float gain = 1.0f);
  // A cue caused by a racer of `team`, at the level that racer's sounds get.
  static void PlayFor(Engine::Scene& scene, SoundCue cue, Team team);
  // A cue caused by a part of a racer (found up the object's parents); at full level when the
  // object belongs to no racer.
  static void PlayFrom(const Engine::Component& source, SoundCue cue);
};

}  // namespace General
