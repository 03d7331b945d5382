/*
 * Plays the shipped first level from its start to a catch and a respawn, then checks the monster
 * records behind it. The level test moves the player by setting its position before each frame,
 * leaving the fall, sight, death and respawn to the game's own code. The content tests load an
 * edited temporary copy and expect precise error messages, or compare the shipped values with one
 * another.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "content/ContentLoader.h"
#include "content/GameScene.h"
#include "engine/Core/Scene.h"
#include "engine/Storage/SettingsStore.h"
#include "game/General/LevelConditionController.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Monsters/MonsterAi.h"
#include "game/Participants/Player/Player.h"
#include "game/ViewFields/MonsterVision.h"
#include "tests/support/ShippedScene.h"

namespace {

namespace fs = std::filesystem;

const Content::GameContent& Shipped() {
  return Testing::ShippedContent();
}

// The authored scene of level 1 (one maze, one monster), begun as the start screen would.
struct Level : Testing::ShippedScene {
  Level() : ShippedScene(1, "shard-monster-level") {
    Scene.Load();
    Step(2);
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) Scene.Frame(0.02);
  }
  // Rounds to the nearest frame, since a quotient such as 9.9999 would otherwise be cut to 9
  // frames.
  void Seconds(double s) { Step(int(s / 0.02 + 0.5)); }
  Mazes::Maze& First() { return *O.MazeCreator->Mazes().front(); }
};

TEST(MonsterInALevel, AParticipantWalkingIntoTheConeDiesAndRespawnsAfterTheDelay) {
  Level level;
  ASSERT_EQ(level.First().Monsters().size(), 1u);
  Participants::Monsters::Monster& monster = *level.First().Monsters()[0];
  Participants::Player::Player& player = *level.O.Participants->Player();
  int died = 0;
  int respawned = 0;
  player.Died.SubscribeFn([&](Participants::Participant&) { ++died; });
  player.Respawned.SubscribeFn([&] { ++respawned; });
  level.O.Level->Begin();
  // Until the monster has landed and raged, and the player's start immortality is over, the
  // player waits far out of sight.
  const Engine::Vec3 away = monster.Center() + Engine::Vec3(0.0f, 0.0f, -60.0f);
  // About 4.4 s, or some 220 frames. The position is set anew before every frame so that nothing
  // in the level can move the player from its waiting place.
  for (int i = 0; i < int((1.5 + 1.4 + 1.5) / 0.02); ++i) {
    player.GetTransform().SetPosition({away.x, 0.0f, away.z});
    level.Step(1);
  }
  auto* ai = monster.GetComponent<Participants::Monsters::MonsterAi>();
  ASSERT_TRUE(ai->IsActing()) << "fallen and raged";
  ASSERT_EQ(died, 0);
  // The player walks straight at the monster's face from 9 m out, 3 m/s.
  int frames = 0;
  // The limit ends the loop if no catch happens, so the test fails at the assertion below and does
  // not hang.
  while (!player.IsDead() && frames < 400) {
    const Engine::Transform& m = monster.GetTransform();
    // Taken from the monster's current position and facing, so the player stays in front of it
    // even as it turns or walks. The gap shrinks by 0.06 m a frame: 9 m at first, 6 m after 50
    // frames, and 0 after 150.
    const Engine::Vec3 to = m.Position() + m.Forward() * (9.0f - 0.06f * float(frames));
    player.GetTransform().SetPosition({to.x, 0.0f, to.z});
    level.Step(1);
    ++frames;
  }
  ASSERT_TRUE(player.IsDead()) << "walked into the cone and was caught";
  EXPECT_EQ(died, 1);
  // Either state counts as calm: which one follows depends on whether the monster had reached an
  // edge before the catch.
  EXPECT_TRUE(ai->IsIn(ai->WalkingState()) || ai->IsIn(ai->ToCenterState()))
      << "the catch calmed it down: " << ai->StateName();
  EXPECT_FALSE(ai->IsAngry());
  // The maze's own delay, as authored.
  double delay = -1.0;
  // The maze object is named after its record, which is how the two are matched. With no match the
  // delay stays at -1 and the assertion below stops the test; that assertion also keeps the
  // shortened wait positive.
  for (const auto& m : Testing::ShippedContent().Data().Mazes)
    if (level.First().GetGameObject().Name() == "Maze " + m.Name) delay = double(m.RespawnDelay);
  ASSERT_GT(delay, 0.2);
  // The two waits end 0.1 s before and 0.1 s after the delay, so a respawn that comes early or
  // late by more than that fails.
  level.Seconds(delay - 0.1);
  EXPECT_EQ(respawned, 0);
  level.Seconds(0.2);
  EXPECT_EQ(respawned, 1);
  EXPECT_FALSE(player.IsDead());
  // The call is ignored while the immortality lasts, so the player must still be alive after it.
  player.Die();
  EXPECT_FALSE(player.IsDead()) << "briefly immortal after the respawn";
}

// A copy of the shipped content with one monster's vision changed.
struct BrokenMonsters {
  // The directory name is fixed, so two copies must not exist at once. The test below builds its
  // copy inside the loop body, and each is removed before the next is made.
  fs::path Root = fs::temp_directory_path() / "shard-monster-content";
  explicit BrokenMonsters(const std::string& from, const std::string& to) {
    // Clears what an interrupted run may have left, so the copy starts from the shipped files
    // alone.
    fs::remove_all(Root);
    fs::copy(Content::ContentLoader::DefaultRoot(), Root, fs::copy_options::recursive);
    std::ifstream in(Root / "monsters.json");
    std::ostringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    // Only the first match is replaced, so the searched text has to be specific enough to hit the
    // intended monster.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    text.replace(at, from.size(), to);
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before the loader reads it.
    std::ofstream(Root / "monsters.json") << text;
  }
  ~BrokenMonsters() { fs::remove_all(Root); }
};

TEST(MonsterContent, ViewSettingsWithoutAForwardOrAnAroundRayAreRejected) {
  struct Case {
    const char* To;
    const char* Expected;
  } cases[] = {
      {R"("vision": { "range": 14, "angle": 0.1 })",
       R"(monsters\.json: monsters\[2\]\.vision\.angle: the view angle gives fewer than one forward ray \(angle 0\.1 at meshResolution 3\))"},
      {R"("vision": { "range": 14, "angle": 359.9 })",
       R"(monsters\.json: monsters\[2\]\.vision\.angle: the angle left behind the cone gives fewer than one around ray)"},
  };
  // The first case gives 0.1 × 3 = 0.3 forward rays, less than one. The second leaves just 360 -
  // 359.9 = 0.1 degrees behind the cone for the around rays. Expected is a regular expression,
  // which is why its dots and brackets are escaped.
  for (const Case& c : cases) {
    BrokenMonsters copy(R"("vision": { "range": 14, "angle": 50 })", c.To);
    Content::ContentSet data;
    Content::ContentReport report;
    EXPECT_FALSE(Content::ContentLoader::Load(copy.Root, data, report));
    std::string all;
    for (const auto& e : report.Errors()) all += e.ToString() + "\n";
    EXPECT_TRUE(std::regex_search(all, std::regex(c.Expected))) << all;
  }
}

TEST(MonsterContent, TheShippedMonstersLoadTheirStateValues) {
  const auto& monsters = Shipped().Data().Monsters;
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(monsters.empty());
  for (const auto& m : monsters) {
    // Together these fix the order walking < attention < hunting < player speed: a monster speeds
    // up as it grows more certain, yet a player at full speed can outrun it.
    EXPECT_LT(m.HuntingSpeed, Shipped().Data().participants.PlayerSpeed) << m.Name;
    EXPECT_GT(m.HuntingSpeed, m.AttentionSpeed) << m.Name;
    EXPECT_GT(m.AttentionSpeed, m.WalkingSpeed) << m.Name;
    EXPECT_LT(m.EyeHeight, Shipped().Data().WallHeight) << m.Name << ": walls must hide";
  }
}

}  // namespace
