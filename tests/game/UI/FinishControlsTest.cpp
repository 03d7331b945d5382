// The authored end of a level: the finish area the racers land on, and the screens' buttons,
// pressed with the pointer as a finger would, with what each one loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "content/ContentLoader.h"
#include "content/GameScene.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Input/Input.h"
#include "engine/Storage/SettingsStore.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Screen.h"
#include "engine/UI/Text.h"
#include "game/General/Finish.h"
#include "game/General/LevelConditionController.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Participants/Player/Player.h"
#include "game/UI/PausePanel.h"
#include "tests/support/ShippedScene.h"

namespace {

struct Game : Testing::ShippedScene {
  explicit Game(int level) : ShippedScene(level, "shard-finish-controls") {
    Engine::Log::SetConsoleEnabled(false);
    Scene.System<Engine::Screen>().SetSize(720, 1280);
    Scene.Load();
    Step(3);
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) Scene.Frame(1.0 / 60.0);
  }
  // Down and up on the middle of the named element, a frame each, then a frame for the reload.
  void Tap(const char* name) {
    Engine::GameObject* go = Scene.Find(name);
    ASSERT_NE(go, nullptr) << name << " is not up";
    Engine::Vec3 corners[4];
    go->GetComponent<Engine::RectTransform>()->GetWorldCorners(corners);
    const Engine::Vec2 middle = 0.5f * (Engine::Vec2(corners[0]) + Engine::Vec2(corners[2]));
    auto& input = Scene.System<Engine::Input>();
    input.SetPointer(true, middle);
    Step(1);
    input.SetPointer(false, middle);
    Step(2);
  }
  void BeginAndFinish(int place) {
    Tap("startScreen");
    O.Level->Finish(place);
    Step(180);  // the camera's flight and the panel's appearance
  }
  int Level() const { return O.Level->Number(); }
};

// The last maze's portal warps each arrival onto the next finish point: the finish area must be
// ground the racers can stand on, or they stay behind in the maze out of the finish camera's view.
TEST(FinishControls, RacersWarpedToTheFinishStandOnItsPoints) {
  Game game(1);
  game.Tap("startScreen");
  auto* player = game.O.Participants->Player();
  ASSERT_NE(player, nullptr);
  const Engine::Vec3 point = game.O.Finish->GetPoint(*player);
  player->WarpTo(point);
  game.Step(5);
  const Engine::Vec3 at = player->GetTransform().Position();
  EXPECT_NEAR(at.x, point.x, 0.3f);
  EXPECT_NEAR(at.z, point.z, 0.3f);
}

TEST(FinishControls, ThePanelWaitsForTheCelebrationBeforeItTakesTaps) {
  Game game(2);
  game.Tap("startScreen");
  game.O.Level->Finish(2);
  game.Step(60);
  EXPECT_EQ(game.Scene.Find("finishRestartButton"), nullptr) << "the race's end is still in view";
  game.Step(120);
  EXPECT_NE(game.Scene.Find("finishRestartButton"), nullptr);
}

TEST(FinishControls, RetryReplaysTheFinishedLevelAndNextGoesOn) {
  {
    Game game(4);
    game.BeginAndFinish(1);
    EXPECT_EQ(game.Scene.Find("finishLevel")->GetComponent<Engine::Text>()->GetText(), "LEVEL 4");
    const uint64_t loads = game.Scene.LoadCount();
    game.Tap("finishRestartButton");
    EXPECT_EQ(game.Scene.LoadCount(), loads + 1);
    EXPECT_EQ(game.Level(), 4) << "a retry after a win replays the level just won";
    game.BeginAndFinish(3);
    game.Tap("finishRestartButton");
    EXPECT_EQ(game.Level(), 4) << "and after a loss";
  }
  Game game(4);
  game.BeginAndFinish(2);
  game.Tap("nextButton");
  EXPECT_EQ(game.Level(), 5);
}

TEST(FinishControls, PauseRestartReplaysTheLevelInPlayWithTimeRunning) {
  Game game(6);
  game.Tap("startScreen");
  game.Step(30);
  game.Tap("pauseFace");
  game.Step(30);
  ASSERT_TRUE(game.O.Ui.PausePanel->IsPaused());
  EXPECT_EQ(game.Scene.Find("pauseLevel")->GetComponent<Engine::Text>()->GetText(), "LEVEL 6");
  game.Tap("restartButton");
  EXPECT_EQ(game.Level(), 6);
  EXPECT_FALSE(game.O.Ui.PausePanel->IsPaused());
  EXPECT_EQ(game.Scene.GetTime().TimeScale(), 1.0f);
}

}  // namespace
