/*
 * Plays a whole level without a window, the autopilot steering the player, and compares the
 * outcome with the costs in the content. The content is first copied to a temporary folder and
 * edited there, then a session is created from it and run to its end. A recording sink listens to
 * the shared analytics service throughout.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "app/AppOptions.h"
#include "app/GameSession.h"
#include "app/HeadlessRun.h"
#include "content/ContentLoader.h"
#include "engine/Analytics/AnalyticsService.h"
#include "engine/Analytics/RecordingAnalyticsSink.h"

namespace {

namespace fs = std::filesystem;

// The shipped content with the rivals taken out, so the player alone has to collect, pay every
// portal of the chain and reach the finish.
fs::path ContentWithoutBots() {
  const fs::path root = fs::temp_directory_path() / "shard-paying-e2e-content";
  // An earlier run that stopped early may have left the folder behind, and a plain recursive copy
  // fails on files that already exist.
  fs::remove_all(root);
  fs::copy(Content::ContentLoader::DefaultRoot(), root, fs::copy_options::recursive);
  std::ifstream in(root / "scene.json");
  std::stringstream text;
  text << in.rdbuf();
  // Closed before the same file is opened for writing, which empties it.
  in.close();
  // The match ends at the first closing bracket, so it suits a flat list only; line breaks inside
  // the list are fine.
  const std::string scene = std::regex_replace(
      text.str(), std::regex(R"("botsTeams"\s*:\s*\[[^\]]*\])"), R"("botsTeams": [])");
  std::ofstream(root / "scene.json") << scene;
  return root;
}

TEST(PayingLevel, TheAutopilotPaysEveryPortalOfAThreeMazeLevelAndFinishesFirst) {
  auto recording = std::make_shared<Engine::RecordingAnalyticsSink>();
  Engine::AnalyticsService::Shared().AddSink(recording);

  App::AppOptions options;
  options.mode = App::Mode::Headless;
  options.ContentRoot = ContentWithoutBots();
  options.Level = 5;  // three mazes
  options.Seed = 5;
  options.Autoplay = true;
  std::unique_ptr<App::GameSession> session = App::GameSession::Create(options);
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(session->Objects().Level != nullptr);
  // Levels are numbered from 1, so level 5 is entry 4.
  const auto& entry = session->Content().Data().Levels.at(4);
  ASSERT_EQ(entry.MazeCount(), 3);
  int chainCost = 0;
  for (const auto& portal : entry.PortalDatas()) chainCost += portal.PortalCost();

  App::HeadlessRun::Settings settings;
  settings.Autoplay = true;
  // The cap is 21600 frames, so a stuck autopilot fails the Finished check instead of running on.
  settings.MaxFrames = 60 * 60 * 6;  // six minutes of game time at most
  App::HeadlessRun run(*session, settings);
  const App::HeadlessResult& result = run.Run();
  // The service is shared by the whole process, so the sink must not stay behind for other tests.
  Engine::AnalyticsService::Shared().RemoveSink(recording.get());

  EXPECT_TRUE(result.Finished) << result.Summary();
  EXPECT_EQ(result.PlayerPlace, 1) << result.Summary();
  EXPECT_EQ(result.StoredLevelAfter, 6);
  // Every crystal of the chain's costs, each paid into the player's own portals.
  EXPECT_EQ(result.CrystalsPaid, chainCost) << result.Summary();

  std::vector<Engine::AnalyticsEventKind> kinds;
  for (const Engine::AnalyticsEvent& e : recording->Events()) {
    kinds.push_back(e.Kind);
    EXPECT_EQ(e.LevelId, "5");
  }
  // The list must match exactly: an extra, repeated or reordered event fails.
  EXPECT_EQ(kinds,
            (std::vector<Engine::AnalyticsEventKind>{Engine::AnalyticsEventKind::LevelStart,
                                                     Engine::AnalyticsEventKind::LevelFinished}));
  fs::remove_all(options.ContentRoot);
}

}  // namespace
