/*
 * Runs a shipped level with a recording sink on the sound queue and compares the exact cues and
 * gains that game events post. Each test empties the record, triggers an event directly and takes
 * the list again, so a comparison covers what that event posted and nothing earlier.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/Audio/SoundQueue.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/General/SoundCues.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Participants/CrystalCollector.h"
#include "game/Participants/Participant.h"
#include "game/Participants/Player/Player.h"
#include "tests/support/ShippedScene.h"

namespace {

using General::SoundCue;

// Writes down what would have been played, and how loud.
struct Recorder final : Engine::SoundSink {
  std::vector<std::pair<SoundCue, float>> Played;
  bool Play(Engine::SoundId id, float gain) override {
    Played.emplace_back(SoundCue(id), gain);
    return true;
  }
  void SetMuted(bool) override {}
};

struct HookRig : Testing::ShippedScene {
  Recorder recorder;
  HookRig() : ShippedScene(1, "shard-sound-hooks") {
    Scene.Load();
    Scene.Frame(0.02);
    Scene.Frame(0.02);
    Scene.System<Engine::SoundQueue>().SetSink(&recorder);
    O.Level->Begin();
    Scene.Frame(0.02);
  }
  // The recorder is a member, so it is destroyed before the scene in the base; the queue must let
  // go of its pointer first.
  ~HookRig() { Scene.System<Engine::SoundQueue>().SetSink(nullptr); }
  Participants::Participant& Rival() {
    for (auto* p : O.Participants->Participants())
      if (p->Team() != General::Team::PlayerTeam) return *p;
    throw std::runtime_error("no rival in level 1");
  }
  // Leaves an empty list behind, so the next call returns only what was played since this one.
  std::vector<std::pair<SoundCue, float>> Take() { return std::exchange(recorder.Played, {}); }
};

using Heard = std::vector<std::pair<SoundCue, float>>;

TEST(SoundHooks, TheRaceSoundsAsItHappensAndRivalsAreQuieter) {
  HookRig rig;
  auto* player = rig.O.Participants->Player()->GetComponent<Participants::Participant>();
  // Past the start's immortality; whatever the race made meanwhile is not what is tested.
  for (int i = 0; i < 500 && (player->IsImmortal() || rig.Rival().IsImmortal()); ++i)
    rig.Scene.Frame(0.02);
  rig.Take();

  General::SoundCues::PlayFrom(*player->Collector(), SoundCue::PickUp);
  General::SoundCues::PlayFrom(*rig.Rival().Collector(), SoundCue::PickUp);
  EXPECT_EQ(rig.Take(), (Heard{{SoundCue::PickUp, 1.0f}})) << "only the player's own pick-up";

  rig.Rival().Die();
  player->Die();
  // The list is compared in order: the rival died first, so its 0.4 comes before the player's 1.0.
  EXPECT_EQ(rig.Take(), (Heard{{SoundCue::Death, 0.4f}, {SoundCue::Death, 1.0f}}));

  // One cue is expected from the whole loop, so the maze must have a single portal of the player's
  // team.
  Mazes::Maze& first = *rig.O.MazeCreator->Mazes().front();
  for (auto* portal : first.Portals())
    if (portal->Team() == General::Team::PlayerTeam) portal->ForceActivate();
  EXPECT_EQ(rig.Take(), (Heard{{SoundCue::PortalOpen, 1.0f}}));

  // Second place already counts as a loss.
  rig.O.Level->Finish(2);
  EXPECT_EQ(rig.Take(), (Heard{{SoundCue::Loss, 1.0f}}));
}

TEST(SoundHooks, AWinPlaysTheWinningTune) {
  HookRig rig;
  rig.Take();
  rig.O.Level->Finish(1);
  EXPECT_EQ(rig.Take(), (Heard{{SoundCue::Win, 1.0f}}));
}

}  // namespace
