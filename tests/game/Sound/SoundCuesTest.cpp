#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/Audio/Mixer.h"
#include "engine/Audio/SoundQueue.h"
#include "engine/Core/Scene.h"
#include "engine/Storage/SettingsStore.h"
#include "engine/UI/Text.h"
#include "game/General/SoundCues.h"
#include "game/UI/PausePanel.h"

namespace {

using General::SoundCue;
using General::SoundCues;
using General::Team;

constexpr int kRate = 48000;
constexpr int kFrameSamples = kRate / 60;
// Headroom, so overlapping cues add up without clipping.
constexpr float kMaster = 0.5f;

const std::vector<Engine::SoundClip>& Clips() {
  static const std::vector<Engine::SoundClip> clips = SoundCues::Synthesize(kRate);
  return clips;
}

TEST(SoundCues, EveryCueIsAShortDistinctSound) {
  ASSERT_EQ(Clips().size(), size_t(SoundCue::Count));
  for (size_t i = 0; i < Clips().size(); ++i) {
    const auto& s = Clips()[i].Samples;
    EXPECT_GT(Clips()[i].Seconds(), 0.02) << "cue " << i;
    EXPECT_LT(Clips()[i].Seconds(), 1.0) << "cue " << i << " is an effect, not a tune";
    float peak = 0.0f;
    for (float v : s) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.2f) << "cue " << i << " is audible";
    for (size_t j = 0; j < i; ++j) EXPECT_NE(Clips()[j].Samples, s) << j << " and " << i;
  }
  // Pay ticks repeat within half a second, so each must be over well before the next.
  EXPECT_LT(Clips()[size_t(SoundCue::Pay)].Seconds(), 0.1);
}

// The scene posts cues frame by frame; after each frame the mixer renders that frame's
// sixtieth of a second, as the device would. `heard` is the whole performance.
struct Performance {
  Engine::Scene Scene;
  Engine::Mixer Mixer{Clips(), 1, kMaster};
  std::vector<float> Heard;
  int Frame = 0;

  Performance() { Scene.System<Engine::SoundQueue>().SetSink(&Mixer); }
  void RunTo(int untilFrame) {
    for (; Frame < untilFrame; ++Frame) {
      Scene.Frame(1.0 / 60.0);
      const size_t at = Heard.size();
      Heard.resize(at + kFrameSamples);
      Mixer.Render(Heard.data() + at, kFrameSamples);
    }
  }
  // The clip of `cue`, at `gain`, from `startFrame` on, over the samples [from, to) of the clip.
  void ExpectHeard(SoundCue cue, float gain, int startFrame, size_t from, size_t to) const {
    const auto& clip = Clips()[size_t(cue)].Samples;
    const size_t base = size_t(startFrame) * kFrameSamples;
    for (size_t i = from; i < std::min(to, clip.size()); ++i)
      ASSERT_NEAR(Heard[base + i], clip[i] * gain * kMaster, 1e-6f)
          << "cue " << int(cue) << " sample " << i;
  }
  void ExpectSilent(int fromFrame, int toFrame) const {
    for (size_t i = size_t(fromFrame) * kFrameSamples; i < size_t(toFrame) * kFrameSamples; ++i)
      ASSERT_EQ(Heard[i], 0.0f) << "sample " << i;
  }
};

TEST(SoundCues, AnEventSequenceIsHeardWhenAndHowLoudItHappened) {
  Performance p;
  p.RunTo(10);
  SoundCues::PlayFor(p.Scene, SoundCue::PickUp, Team::PlayerTeam);
  p.RunTo(20);
  SoundCues::PlayFor(p.Scene, SoundCue::PickUp, Team::Team2);  // a rival's: not heard
  p.RunTo(30);
  SoundCues::PlayFor(p.Scene, SoundCue::Death, Team::Team3);  // a rival's: quieter
  p.RunTo(60);
  SoundCues::Play(p.Scene, SoundCue::Win);
  p.RunTo(70);
  p.Scene.System<Engine::SoundQueue>().SetMuted(true);
  p.RunTo(100);
  p.Scene.System<Engine::SoundQueue>().SetMuted(false);
  p.RunTo(105);
  SoundCues::Play(p.Scene, SoundCue::Button);
  p.RunTo(160);

  p.ExpectSilent(0, 10);
  p.ExpectHeard(SoundCue::PickUp, 1.0f, 10, 0, SIZE_MAX);
  p.ExpectSilent(10 + 8, 30);  // the pick-up is over within 8 frames; the rival's is silent
  p.ExpectHeard(SoundCue::Death, 0.4f, 30, 0, SIZE_MAX);
  p.ExpectSilent(30 + 25, 60);
  p.ExpectHeard(SoundCue::Win, 1.0f, 60, 0, 10 * kFrameSamples);
  p.ExpectSilent(71, 100);  // muted: gone within a few milliseconds
  // Unmuted the tune goes on where it has got to (it kept time while muted).
  p.ExpectHeard(SoundCue::Win, 1.0f, 60, 41 * kFrameSamples, 45 * kFrameSamples);
  // The button press lands on top of the tune's held last note.
  const auto& win = Clips()[size_t(SoundCue::Win)].Samples;
  const auto& button = Clips()[size_t(SoundCue::Button)].Samples;
  for (size_t i = 0; i < button.size(); ++i) {
    const size_t at = 105 * size_t(kFrameSamples) + i;
    const size_t inWin = at - 60 * size_t(kFrameSamples);
    ASSERT_NEAR(p.Heard[at], ((inWin < win.size() ? win[inWin] : 0.0f) + button[i]) * kMaster,
                1e-5f)
        << i;
  }
  p.ExpectSilent(60 + 53, 160);
}

TEST(SoundCues, WithoutASinkPostingDoesNothing) {
  Engine::Scene scene;
  SoundCues::Play(scene, SoundCue::Win);  // no queue yet
  scene.System<Engine::SoundQueue>().SetMuted(true);
  EXPECT_FALSE(scene.System<Engine::SoundQueue>().Post(Engine::SoundId(SoundCue::Win)));
  Engine::Mixer mixer(Clips(), 1);
  scene.System<Engine::SoundQueue>().SetSink(&mixer);
  EXPECT_TRUE(mixer.Muted()) << "a sink attached later takes the mute state";
}

// The sound switch on the pause panel and the settings file it is kept in.
struct MuteRig {
  std::filesystem::path Folder = std::filesystem::temp_directory_path() / "shard-sound-mute";
  MuteRig() {
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    // A file from before sound existed: it knows only the level.
    std::ofstream(Folder / "settings.json") << "{\"Level\": 4}";
  }
  ~MuteRig() { std::filesystem::remove_all(Folder); }

  struct Game {
    Engine::Scene Scene;
    Engine::SettingsStore Store;
    UI::PausePanel* Panel = nullptr;
    Engine::Text* Label = nullptr;
    explicit Game(const std::filesystem::path& folder) : Store(folder) {
      Engine::GameObject& o = Scene.CreateObject("PausePanel");
      Label = &Scene.CreateObject("muteLabel").AddComponent<Engine::Text>();
      Panel = &o.AddComponent<UI::PausePanel>();
      Panel->SetSettingsStore(&Store);
      Panel->SetMuteLabel(Label);
      Scene.Frame(1.0 / 60.0);
    }
    bool QueueMuted() { return Scene.System<Engine::SoundQueue>().Muted(); }
  };
};

TEST(SoundCues, TheMuteChoiceIsKeptAcrossRunsAndOldFilesPlaySound) {
  MuteRig rig;
  {
    MuteRig::Game game(rig.Folder);
    EXPECT_FALSE(game.Panel->IsMuted()) << "an old file without the key means sound on";
    EXPECT_FALSE(game.QueueMuted());
    EXPECT_EQ(game.Label->GetText(), UI::PausePanel::kSoundOnText);
    game.Panel->OnMuteClick();
    EXPECT_TRUE(game.QueueMuted());
    EXPECT_EQ(game.Label->GetText(), UI::PausePanel::kSoundOffText);
  }
  {
    MuteRig::Game game(rig.Folder);
    EXPECT_TRUE(game.Panel->IsMuted()) << "saved at the press";
    EXPECT_TRUE(game.QueueMuted());
    EXPECT_EQ(game.Store.GetInt("Level"), 4) << "the other keys are kept";
    game.Panel->OnMuteClick();
    EXPECT_FALSE(game.QueueMuted());
  }
  MuteRig::Game again(rig.Folder);
  EXPECT_FALSE(again.QueueMuted());
}

}  // namespace
