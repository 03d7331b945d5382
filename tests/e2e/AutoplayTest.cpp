#include <gtest/gtest.h>

#include "app/GameSession.h"
#include "app/HeadlessRun.h"
#include "content/ContentLoader.h"
#include "engine/Core/Log.h"
#include "engine/Input/Input.h"
#include "engine/Storage/SettingsStore.h"
#include "game/General/LevelConditionController.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Participants/Player/Player.h"

namespace {



TEST(Autoplay, ThroughOpenPortalsAThreeMazeChainIsWonByPointerAlone) {
  Engine::Log::SetConsoleMinimumLevel(Engine::LogLevel::Error);
  App::AppOptions options;
  options.contentRoot = Content::ContentLoader::DefaultRoot();
  options.level = 5;  // the first level with three mazes
  options.seed = 11;
  auto session = App::GameSession::Create(options);
  ASSERT_NE(session, nullptr);

  App::HeadlessRun::Settings settings;
  settings.autoplay = true;
  settings.maxFrames = 60 * 120;
  App::HeadlessRun run(*session, settings);
  ASSERT_TRUE(run.Step());
  const auto& o = session->Objects();
  ASSERT_EQ(o.mazeCreator->Mazes().size(), 3u);
  for (Mazes::Maze* maze : o.mazeCreator->Mazes())
    for (Mazes::Portals::Portal* portal : maze->Portals())
      if (portal->Team() == General::Team::PlayerTeam) portal->ForceActivate();

  int pointerFrames = 0;
  int warps = 0;
  Participants::Player::Player* player = o.participants->Player();
  ASSERT_NE(player, nullptr);
  player->Warped.SubscribeFn([&](Participants::Participant&) { ++warps; });
  while (run.Step()) {
    if (session->GetScene().System<Engine::Input>().PointerHeld()) ++pointerFrames;
  }

  const App::HeadlessResult& result = run.Result();
  EXPECT_TRUE(result.finished) << result.Summary();
  EXPECT_EQ(result.playerPlace, 1) << result.Summary();
  EXPECT_EQ(result.places.at("PlayerTeam"), 1);
  EXPECT_EQ(result.level, 5);
  EXPECT_EQ(result.storedLevelAfter, 6);
  EXPECT_EQ(result.crystalsPaid, 0) << "every portal was open";
  // Three portals passed: into the second maze, the third, and the finish.
  EXPECT_EQ(warps, 3);
  EXPECT_GT(pointerFrames, 100);
  const std::string json = result.ToJson();
  for (const char* key : {"\"level\": 5", "\"finished\": true", "\"player_place\": 1", "\"places\"",
                          "\"game_seconds\"", "\"player_deaths\"", "\"crystals_paid\": 0",
                          "\"stored_level_after\": 6"})
    EXPECT_NE(json.find(key), std::string::npos) << key << " in\n" << json;
}

TEST(Autoplay, AnUnfinishedRunReportsPlaceZeroAndStopsAtItsBound) {
  Engine::Log::SetConsoleMinimumLevel(Engine::LogLevel::Error);
  App::AppOptions options;
  options.contentRoot = Content::ContentLoader::DefaultRoot();
  options.level = 5;
  auto session = App::GameSession::Create(options);
  ASSERT_NE(session, nullptr);
  App::HeadlessRun::Settings settings;
  settings.autoplay = true;
  settings.maxFrames = 90;
  App::HeadlessRun run(*session, settings);
  const App::HeadlessResult& result = run.Run();
  EXPECT_EQ(result.frames, 90);
  EXPECT_FALSE(result.finished);
  EXPECT_EQ(result.playerPlace, 0);
  EXPECT_NEAR(result.gameSeconds, 1.5, 1e-6);
  EXPECT_NE(result.ToJson().find("\"finished\": false"), std::string::npos);
}

}  // namespace
