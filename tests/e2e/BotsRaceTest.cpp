// Whole races of the shipped game, headless: the bots alone with the player standing at the
// start, and the bots against the autopilot. Seeds fix the scene's generators and the movers'
// wander generator, so each race repeats exactly.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "app/HeadlessRun.h"
#include "content/ContentLoader.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Core/Transform.h"
#include "game/General/LevelConditionController.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Mazes/Portals/PortalData.h"
#include "game/Participants/AiMovement.h"
#include "game/Participants/Bots/BotAI.h"
#include "game/Participants/CrystalCollector.h"
#include "game/Participants/Monsters/MonsterMovement.h"
#include "game/Participants/Participant.h"

namespace {

constexpr int kLevel = 5;  // three mazes, the last with two monsters
constexpr uint64_t kSeed = 3;

// One race and what each team did in it.
struct Race {
  std::unique_ptr<App::GameSession> Session;
  std::unique_ptr<App::HeadlessRun> Run;
  std::array<double, 4> FinishedAt{-1.0, -1.0, -1.0, -1.0};  // game seconds, by team
  std::array<int, 4> Warps{};
  std::array<int, 4> Paid{};   // crystals that lowered the team's portal costs
  std::array<int, 4> Costs{};  // the team's portal costs along the chain, as built
  size_t Finished = 0;

  Race(bool autoplay, double boundSeconds) {
    Engine::Log::SetConsoleMinimumLevel(Engine::LogLevel::Error);
    App::AppOptions options;
    options.ContentRoot = Content::ContentLoader::DefaultRoot();
    options.Level = kLevel;
    options.Seed = kSeed;
    Session = App::GameSession::Create(options);
    if (!Session) return;
    App::HeadlessRun::Settings settings;
    settings.Autoplay = autoplay;
    settings.Idle = !autoplay;
    settings.MaxFrames = int64_t(boundSeconds / settings.FrameSeconds);
    settings.TailSeconds = boundSeconds;  // the race below stops once everyone is home
    Run = std::make_unique<App::HeadlessRun>(*Session, settings);
    Run->Step();
    Watch();
  }

  void Watch() {
    Engine::Scene& scene = Session->GetScene();
    for (Participants::Participant* p : Participants()) {
      const size_t team = size_t(p->Team());
      p->Finished.SubscribeFn([this, &scene, team](Participants::Participant&) {
        FinishedAt[team] = scene.GetTime().Now();
        ++Finished;
      });
      p->Warped.SubscribeFn([this, team](Participants::Participant&) { ++Warps[team]; });
    }
    for (Mazes::Maze* maze : Session->Objects().MazeCreator->Mazes())
      for (Mazes::Portals::Portal* portal : maze->Portals()) {
        auto* data = portal->GetComponent<Mazes::Portals::PortalData>();
        const size_t team = size_t(portal->Team());
        Costs[team] += data->Cost();
        // Each crystal leaving a payer lowers the cost by one; forcing a portal open does not
        // pass through here.
        data->PreCostChanged.SubscribeFn([this, data, team, last = data->Cost()]() mutable {
          if (data->Cost() < last) Paid[team] += last - data->Cost();
          last = data->Cost();
        });
      }
  }

  const std::vector<Participants::Participant*>& Participants() const {
    return Session->Objects().Participants->Participants();
  }

  // Steps until `everyone` participants are home or the bound is reached.
  void RunUntilHome(size_t everyone) {
    while (Finished < everyone && Run->Step()) {
    }
  }

  // Where each bot stands and what its brain is doing, for a failure message.
  std::string Describe() const {
    std::ostringstream out;
    out << "after " << Session->GetScene().GetTime().Now() << " s:";
    for (Participants::Participant* p : Participants()) {
      const size_t team = size_t(p->Team());
      const Engine::Vec3 at = p->GetTransform().Position();
      out << "\n  team " << team << " at (" << at.x << ", " << at.z << ") warps " << Warps[team]
          << " paid " << Paid[team] << "/" << Costs[team] << " finished " << FinishedAt[team];
      if (const auto* ai = p->GetComponent<Participants::Bots::BotAI>())
        out << " " << ai->State() << " carrying " << p->Collector()->Count() << " limit "
            << ai->CurrentLimitOfCrystals();
    }
    return out.str();
  }
};

TEST(BotsRace, WithThePlayerStandingEveryBotPaysItsWayToTheFinish) {
  // Each bot pays 36 crystals over this chain, most of them carried two to four at a time past
  // monsters that catch it now and then. Over ten seeds the last bot was home after 166 s on
  // average and 208 s at worst; five minutes leaves room for an unlucky one.
  constexpr double kBound = 300.0;
  Race race(false, kBound);
  ASSERT_NE(race.Session, nullptr);
  ASSERT_EQ(race.Participants().size(), 4u);
  race.RunUntilHome(3);
  ASSERT_EQ(race.Finished, 3u) << race.Describe();

  const App::HeadlessResult& result = race.Run->Result();
  std::set<int> places;
  for (const char* team : {"Team2", "Team3", "Team4"}) places.insert(result.Places.at(team));
  EXPECT_EQ(places, (std::set<int>{1, 2, 3}));
  EXPECT_EQ(result.Places.at("PlayerTeam"), 0) << "the player never left the start";
  EXPECT_FALSE(result.Finished);
  for (size_t team = 1; team < 4; ++team) {
    // Two portals into the next mazes and one into the finish, each paid in full by the bot:
    // with the player standing nothing forces a bot's portal open.
    EXPECT_EQ(race.Warps[team], 3) << race.Describe();
    EXPECT_EQ(race.Paid[team], race.Costs[team]) << race.Describe();
    EXPECT_GT(race.FinishedAt[team], 0.0);
  }
  EXPECT_EQ(race.Paid[0], 0);

  const std::string json = result.ToJson();
  for (const char* key : {"\"PlayerTeam\": 0", "\"Team2\": ", "\"Team3\": ", "\"Team4\": "})
    EXPECT_NE(json.find(key), std::string::npos) << key << " in\n" << json;
}

TEST(BotsRace, AgainstTheAutopilotEveryoneFinishesAndTheLevelEndsWithThePlayersPlace) {
  constexpr double kBound = 240.0;
  Race race(true, kBound);
  ASSERT_NE(race.Session, nullptr);
  int levelFinished = 0;
  int finishedPlace = 0;
  race.Session->Objects().Level->Finished.SubscribeFn([&](bool, int32_t place) {
    ++levelFinished;
    finishedPlace = place;
  });
  race.RunUntilHome(4);
  ASSERT_EQ(race.Finished, 4u) << race.Describe();

  const App::HeadlessResult& result = race.Run->Result();
  EXPECT_EQ(levelFinished, 1);
  EXPECT_TRUE(result.Finished);
  EXPECT_EQ(result.PlayerPlace, finishedPlace);
  EXPECT_EQ(result.Places.at("PlayerTeam"), result.PlayerPlace);
  std::set<int> places;
  for (const auto& [team, place] : result.Places) places.insert(place);
  EXPECT_EQ(places, (std::set<int>{1, 2, 3, 4})) << result.Summary();
  EXPECT_EQ(result.StoredLevelAfter, kLevel + 1);
  for (size_t team = 0; team < 4; ++team) EXPECT_EQ(race.Warps[team], 3) << race.Describe();
}

}  // namespace
