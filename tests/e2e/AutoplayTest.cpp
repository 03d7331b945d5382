#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/GameSession.h"
#include "app/HeadlessRun.h"
#include "autoplay/Autopilot.h"
#include "content/ContentLoader.h"
#include "engine/Core/Log.h"
#include "engine/Core/Transform.h"
#include "engine/Input/Input.h"
#include "engine/Navigation/NavigationSystem.h"
#include "engine/Storage/SettingsStore.h"
#include "engine/UI/Screen.h"
#include "game/General/LevelConditionController.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Mazes/Crystals/CrystalManager.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Mazes/Portals/RespawnManager.h"
#include "game/Participants/CrystalCollector.h"
#include "game/Participants/CrystalDropper.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Monsters/MonsterAi.h"
#include "game/Participants/Player/Player.h"
#include "game/ViewFields/MonsterVision.h"

namespace {

std::unique_ptr<App::GameSession> Session(int level, uint64_t seed) {
  Engine::Log::SetConsoleMinimumLevel(Engine::LogLevel::Error);
  App::AppOptions options;
  options.ContentRoot = Content::ContentLoader::DefaultRoot();
  options.Level = level;
  options.Seed = seed;
  return App::GameSession::Create(options);
}

float FlatDistance(Engine::Vec3 a, Engine::Vec3 b) {
  return std::hypot(b.x - a.x, b.z - a.z);
}

// The maze whose player portal still stands: the one the player is in.
Mazes::Maze* PlayerMaze(const Content::GameScene::Objects& o) {
  for (Mazes::Maze* maze : o.MazeCreator->Mazes())
    for (Mazes::Portals::Portal* portal : maze->Portals())
      if (portal->Team() == General::Team::PlayerTeam && !portal->IsDisabled()) return maze;
  return nullptr;
}

TEST(Autoplay, ThroughOpenPortalsAThreeMazeChainIsWonByPointerAlone) {
  auto session = Session(5, 11);  // level 5: the first level with three mazes
  ASSERT_NE(session, nullptr);

  App::HeadlessRun::Settings settings;
  settings.Autoplay = true;
  settings.MaxFrames = 60 * 120;
  App::HeadlessRun run(*session, settings);
  ASSERT_TRUE(run.Step());
  const auto& o = session->Objects();
  ASSERT_EQ(o.MazeCreator->Mazes().size(), 3u);
  for (Mazes::Maze* maze : o.MazeCreator->Mazes())
    for (Mazes::Portals::Portal* portal : maze->Portals())
      if (portal->Team() == General::Team::PlayerTeam) portal->ForceActivate();

  int pointerFrames = 0;
  int warps = 0;
  Participants::Player::Player* player = o.Participants->Player();
  ASSERT_NE(player, nullptr);
  player->Warped.SubscribeFn([&](Participants::Participant&) { ++warps; });
  while (run.Step()) {
    if (session->GetScene().System<Engine::Input>().PointerHeld()) ++pointerFrames;
  }

  const App::HeadlessResult& result = run.Result();
  EXPECT_TRUE(result.Finished) << result.Summary();
  EXPECT_EQ(result.PlayerPlace, 1) << result.Summary();
  EXPECT_EQ(result.Places.at("PlayerTeam"), 1);
  EXPECT_EQ(result.Level, 5);
  EXPECT_EQ(result.StoredLevelAfter, 6);
  EXPECT_EQ(result.CrystalsPaid, 0) << "every portal was open";
  // Three portals passed: into the second maze, the third, and the finish.
  EXPECT_EQ(warps, 3);
  EXPECT_GT(pointerFrames, 100);
  const std::string json = result.ToJson();
  for (const char* key : {"\"level\": 5", "\"finished\": true", "\"player_place\": 1", "\"places\"",
                          "\"game_seconds\"", "\"player_deaths\"", "\"crystals_paid\": 0",
                          "\"stored_level_after\": 6"})
    EXPECT_NE(json.find(key), std::string::npos) << key << " in\n" << json;
}

// The whole game as it ships: three mazes with their monsters awake, every portal bought with
// crystals the player picked up, and the player moved by nothing but the finger.
TEST(Autoplay, PayingItsWayPastTheMonstersItFinishesAThreeMazeLevel) {
  auto session = Session(5, 1);
  ASSERT_NE(session, nullptr);
  App::HeadlessRun::Settings settings;
  settings.Autoplay = true;
  settings.MaxFrames = 60 * 180;
  App::HeadlessRun run(*session, settings);
  ASSERT_TRUE(run.Step());
  const auto& o = session->Objects();
  ASSERT_EQ(o.MazeCreator->Mazes().size(), 3u);
  int totalCost = 0;
  for (Mazes::Maze* maze : o.MazeCreator->Mazes()) {
    EXPECT_FALSE(maze->Monsters().empty());
    for (Mazes::Portals::Portal* portal : maze->Portals())
      if (portal->Team() == General::Team::PlayerTeam) totalCost += portal->CurrentCost();
  }
  ASSERT_GT(totalCost, 0);

  Participants::Player::Player* player = o.Participants->Player();
  ASSERT_NE(player, nullptr);
  // Frames in which something other than steering may move the player: a warp or a respawn.
  bool placed = false;
  int warps = 0;
  player->Warped.SubscribeFn([&](Participants::Participant&) {
    placed = true;
    ++warps;
  });
  player->Respawned.SubscribeFn([&] { placed = true; });
  std::set<const Mazes::Maze*> mazesWithMonstersAwake;
  int movedWithoutFinger = 0;
  Engine::Input& input = session->GetScene().System<Engine::Input>();
  for (;;) {
    const Engine::Vec3 before = player->GetTransform().Position();
    placed = false;
    if (!run.Step()) break;
    // The finger is read inside the frame; the autopilot set it just before.
    if (!input.PointerHeld() && !placed &&
        FlatDistance(before, player->GetTransform().Position()) > 0.05f)
      ++movedWithoutFinger;
    if (const Mazes::Maze* maze = PlayerMaze(o))
      for (Participants::Monsters::Monster* monster : maze->Monsters())
        if (monster->GetComponent<Participants::Monsters::MonsterAi>()->IsActing())
          mazesWithMonstersAwake.insert(maze);
  }

  const App::HeadlessResult& result = run.Result();
  ASSERT_TRUE(result.Finished) << result.Summary();
  EXPECT_GE(result.PlayerPlace, 1);
  EXPECT_EQ(result.Level, 5);
  EXPECT_EQ(result.StoredLevelAfter, 6) << "the stored level goes up by one";
  EXPECT_EQ(result.CrystalsPaid, totalCost) << "no portal opened without being paid";
  EXPECT_EQ(warps, 3);
  EXPECT_EQ(mazesWithMonstersAwake.size(), 3u) << "the monsters were hunting in every maze";
  EXPECT_EQ(movedWithoutFinger, 0);
  // Without its caution the autopilot was caught about three times a run here.
  EXPECT_LE(result.PlayerDeaths, 1) << "a careful player is rarely caught";
}

// Steers the player with the finger along the navigation path to `to`, one frame.
void DragTowards(Engine::Scene& scene, Engine::Vec3 from, Engine::Vec3 to, bool& pressed,
                 std::vector<Engine::Vec3>& corners) {
  Engine::Vec3 aim = to;
  if (scene.System<Engine::NavigationSystem>().CalculatePath(from, to, corners) !=
      Engine::NavMeshPathStatus::Invalid)
    for (const Engine::Vec3& corner : corners) {
      aim = corner;
      if (FlatDistance(from, corner) > 0.35f) break;
    }
  const Engine::Screen& screen = scene.System<Engine::Screen>();
  const Engine::Vec2 centre{float(screen.Width()) * 0.5f, float(screen.Height()) * 0.5f};
  Engine::Vec2 d{aim.x - from.x, aim.z - from.z};
  const float length = std::hypot(d.x, d.y);
  if (length > 1e-3f) d /= length;
  scene.System<Engine::Input>().SetPointer(true, pressed ? centre + d * 120.0f : centre);
  pressed = true;
}

// A maze with one monster: the autopilot gathers a few crystals, then the finger walks the player
// straight into the monster's face. The cone catches it, its crystals are thrown into the maze,
// and it comes back at a respawn point after the maze's delay, empty-handed.
TEST(Autoplay, WalkedIntoAConeThePlayerDiesDropsItsCrystalsAndRespawnsAfterTheDelay) {
  auto session = Session(1, 5);
  ASSERT_NE(session, nullptr);
  Engine::Scene& scene = session->GetScene();
  const auto& o = session->Objects();
  constexpr double kFrame = 1.0 / 60.0;
  Autoplay::Autopilot autopilot(scene);
  int frames = 0;
  // The first frames lay the level out.
  for (; frames < 3; ++frames) {
    autopilot.Step(o);
    scene.Frame(kFrame);
  }
  ASSERT_EQ(o.MazeCreator->Mazes().size(), 1u);
  Mazes::Maze& maze = *o.MazeCreator->Mazes().front();
  ASSERT_EQ(maze.Monsters().size(), 1u);
  Participants::Monsters::Monster& monster = *maze.Monsters().front();
  auto* ai = monster.GetComponent<Participants::Monsters::MonsterAi>();
  auto* vision = monster.GetGameObject().GetComponentInChildren<ViewFields::MonsterVision>();
  ASSERT_NE(vision, nullptr);
  Participants::Player::Player& player = *o.Participants->Player();
  auto* crystals = maze.GetComponent<Mazes::Crystals::CrystalManager>();
  auto* respawns = maze.GetComponent<Mazes::Portals::RespawnManager>();
  ASSERT_NE(crystals, nullptr);
  ASSERT_NE(respawns, nullptr);
  float respawnDelay = -1.0f;
  for (const auto& m : session->Content().Data().Mazes)
    if (maze.GetGameObject().Name() == "Maze " + m.Name) respawnDelay = m.RespawnDelay;
  ASSERT_GE(respawnDelay, 0.0f);

  // Until the player carries a few crystals, the monster is awake and the start's immortality
  // is over (the first maze is never paid for here: the cost is far above what is gathered).
  while (frames < 60 * 60 &&
         !(player.Collector()->Count() >= 3 && ai->IsActing() && !player.IsImmortal())) {
    autopilot.Step(o);
    scene.Frame(kFrame);
    ++frames;
  }
  int carried = player.Collector()->Count();
  ASSERT_GE(carried, 3) << "gathered in a minute";
  ASSERT_TRUE(ai->IsActing());
  scene.System<Engine::Input>().SetPointer(false, {0.0f, 0.0f});
  scene.Frame(kFrame);

  int attacks = 0;
  int died = 0;
  double diedAt = -1.0;
  double respawnedAt = -1.0;
  std::vector<Mazes::Crystals::Crystal*> thrown;
  vision->Attacking.SubscribeFn([&] { ++attacks; });
  player.Died.SubscribeFn([&](Participants::Participant&) {
    ++died;
    diedAt = scene.GetTime().Now();
  });
  player.Respawned.SubscribeFn([&] { respawnedAt = scene.GetTime().Now(); });
  player.Dropper()->Dropped.SubscribeFn(
      [&](const std::vector<Mazes::Crystals::Crystal*>& list) { thrown = list; });

  bool pressed = false;
  std::vector<Engine::Vec3> corners;
  for (int i = 0; i < 60 * 20 && !player.IsDead(); ++i) {
    const Engine::Transform& eyes = vision->GetTransform();
    // A point inside the cone, well within the catch distance.
    const Engine::Vec3 face = eyes.Position() + eyes.Forward() * 2.0f;
    DragTowards(scene, player.GetTransform().Position(), face, pressed, corners);
    // It may pick up more on the way.
    carried = player.Collector()->Count();
    scene.Frame(kFrame);
  }
  ASSERT_TRUE(player.IsDead()) << "the finger walked the player into the cone";
  EXPECT_EQ(died, 1);
  EXPECT_GE(attacks, 1) << "caught by the monster's sight";
  EXPECT_EQ(player.Collector()->Count(), 0);
  ASSERT_EQ(thrown.size(), size_t(carried)) << "every carried crystal is thrown";
  for (const Mazes::Crystals::Crystal* crystal : thrown)
    EXPECT_NE(std::find(crystals->Crystals().begin(), crystals->Crystals().end(), crystal),
              crystals->Crystals().end())
        << "a thrown crystal lies in the maze";

  scene.System<Engine::Input>().SetPointer(false, {0.0f, 0.0f});
  for (int i = 0; i < int((double(respawnDelay) + 1.0) / kFrame) && respawnedAt < 0.0; ++i)
    scene.Frame(kFrame);
  ASSERT_GE(respawnedAt, 0.0) << "came back";
  EXPECT_NEAR(respawnedAt - diedAt, double(respawnDelay), 2.0 * kFrame);
  EXPECT_FALSE(player.IsDead());
  EXPECT_EQ(player.Collector()->Count(), 0);
  const Engine::Vec3 at = player.GetTransform().Position();
  float nearest = INFINITY;
  for (const Engine::Transform* point : respawns->RespawnPoints())
    nearest = std::min(nearest, FlatDistance(at, point->Position()));
  EXPECT_LT(nearest, 0.5f) << "on a respawn point";
}

TEST(Autoplay, AnUnfinishedRunReportsPlaceZeroAndStopsAtItsBound) {
  Engine::Log::SetConsoleMinimumLevel(Engine::LogLevel::Error);
  App::AppOptions options;
  options.ContentRoot = Content::ContentLoader::DefaultRoot();
  options.Level = 5;
  auto session = App::GameSession::Create(options);
  ASSERT_NE(session, nullptr);
  App::HeadlessRun::Settings settings;
  settings.Autoplay = true;
  settings.MaxFrames = 90;
  App::HeadlessRun run(*session, settings);
  const App::HeadlessResult& result = run.Run();
  EXPECT_EQ(result.Frames, 90);
  EXPECT_FALSE(result.Finished);
  EXPECT_EQ(result.PlayerPlace, 0);
  EXPECT_NEAR(result.GameSeconds, 1.5, 1e-6);
  EXPECT_NE(result.ToJson().find("\"finished\": false"), std::string::npos);
}

}  // namespace
