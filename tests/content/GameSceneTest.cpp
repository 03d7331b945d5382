/*
 * Plays the whole shipped game scene in fixed frames of 0.02 seconds and checks how its parts work
 * together: building the maze chain, beginning a level, passing portals, leaving footprints and
 * keeping the crystal counters over the racers' heads. GameRig loads a chosen level and runs it
 * until the portals have started; a test then drives it through events, the pointer or a placed
 * player, and steps frames before reading results. Expected values come from the same content the
 * scene is built from where they are authored there. The first tests need no scene and only
 * compare printed descriptions of chains.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "content/ChainDump.h"
#include "content/ContentLoader.h"
#include "content/GameScene.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Input/Input.h"
#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Render/Camera.h"
#include "engine/Render/RenderRegistry.h"
#include "engine/Render/SpriteRenderer.h"
#include "engine/Storage/SettingsStore.h"
#include "engine/UI/Image.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Screen.h"
#include "engine/UI/Text.h"
#include "engine/UI/WorldAnchor.h"
#include "game/General/Finish.h"
#include "game/General/LevelConditionController.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/General/StartGameController.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Participants/CrystalCollector.h"
#include "game/Participants/CrystalDisplayer.h"
#include "game/Participants/Footprint.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Player/Player.h"
#include "game/Pooling/PoolManager.h"
#include "game/UI/ProgressBar.h"
#include "tests/support/ShippedScene.h"

namespace {

const Content::GameContent& Shipped() {
  return Testing::ShippedContent();
}

TEST(ChainDump, TheSameLevelPrintsTheSameChain) {
  const std::string a = Content::ChainDump::Dump(Shipped(), 10);
  EXPECT_EQ(a, Content::ChainDump::Dump(Shipped(), 10));
  EXPECT_NE(a.find("level 10: 4 mazes"), std::string::npos) << a;
  EXPECT_NE(a.find("finish at (0.00, 0.00, 200.00)"), std::string::npos) << a;
  EXPECT_NE(a, Content::ChainDump::Dump(Shipped(), 11)) << "another seed, another chain";
}

TEST(ChainDump, LevelsBeyondTheConfigurationsReuseTheLast) {
  const int last = int(Shipped().Data().Levels.size());
  // Five past the number of configurations is beyond the table, so the printed costs and mazes can
  // only match if the last configuration is used again.
  const std::string beyond = Content::ChainDump::Dump(Shipped(), last + 5);
  const auto& entries = Shipped().Data().Levels.back().PortalDatas();
  EXPECT_NE(beyond.find("PlayerTeam=" + std::to_string(entries[0].PortalCost())), std::string::npos)
      << beyond;
  EXPECT_NE(beyond.find("maze 3:"), std::string::npos);
}

// The whole authored scene for one level, with the level number kept in a scratch store.
struct GameRig : Testing::ShippedScene {
  explicit GameRig(int level) : ShippedScene(level, "shard-game-scene") {
    Scene.Load();
    // The course is built on the first frame; its portals start on the second.
    Scene.Frame(0.02);
    Scene.Frame(0.02);
  }
  // Fifty steps make one second of game time, which is how the frame counts in the tests below are
  // to be read.
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) Scene.Frame(0.02);
  }
  // Opens the player's portal of `maze` and stands the player in it.
  void PassPlayer(Mazes::Maze& maze) {
    auto* player = O.Participants->Player();
    for (Mazes::Portals::Portal* portal : maze.Portals()) {
      if (portal->Team() != General::Team::PlayerTeam) continue;
      portal->ForceActivate();
      // With the agent off, the position written next is what puts the player in the portal, not
      // steering. The agent is not switched on again here.
      player->GetComponent<Engine::NavMeshAgent>()->SetEnabled(false);
      player->GetTransform().SetPosition(portal->GetTransform().Position());
    }
    // The passing takes effect while frames run, so a caller can check its results as soon as this
    // returns.
    Step(3);
  }
};

TEST(GameScene, StartUpBuildsTheStoredLevelsChain) {
  // Must be created before the rig, because the messages it has to catch are written while the
  // rig's constructor runs the first frames.
  Engine::LogCapture log;
  GameRig rig(3);
  EXPECT_EQ(rig.O.Level->Number(), 3);
  EXPECT_EQ(rig.O.MazeCreator->Mazes().size(), 2u);
  EXPECT_EQ(rig.O.StartGame->StartMaze(), rig.O.MazeCreator->Mazes()[0]);
  EXPECT_EQ(rig.O.ProgressBar->CellCount(), 2);
  EXPECT_EQ(rig.O.Participants->Participants().size(), 4u);
  const auto lines = log.Lines();
  // Gives the index of the first log line that contains the text, or -1 if there is none.
  auto at = [&](const char* text) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return int(i);
    return -1;
  };
  // Checked on its own because a missing line gives -1, which would pass the "comes before"
  // comparison that follows.
  EXPECT_GE(at("Start mazes creating"), 0);
  EXPECT_LT(at("Start mazes creating"), at("Stop mazes creating"));
  EXPECT_LT(at("Stop mazes creating"), at("Start progress bar creating"))
      << "the chain comes first";
}

TEST(GameScene, BeginningTheLevelDropsTheFirstMazesMonsters) {
  GameRig rig(1);
  auto* monster = rig.O.MazeCreator->Mazes()[0]->Monsters()[0];
  const float height = monster->GetTransform().LocalPosition().y;
  EXPECT_GT(height, 1.0f);
  // One second without Begin; the height must be exactly what it was, so even a slow drift would
  // show.
  rig.Step(50);
  EXPECT_FLOAT_EQ(monster->GetTransform().LocalPosition().y, height)
      << "nothing falls before Begin";
  rig.O.Level->Begin();
  rig.Step(100);
  EXPECT_FLOAT_EQ(monster->GetTransform().LocalPosition().y, 0.0f);
}

TEST(GameScene, DeactivatedReachesTheOwnMazeThenTheFinishThenTheProgressBar) {
  GameRig rig(1);
  Mazes::Maze& only = *rig.O.MazeCreator->Mazes()[0];
  bool botPortalsOpenAtFinish = false;
  // Starts at a value that progress does not have at the finish, so a Finished event that never
  // comes is told apart from a progress of 0.
  int progressAtFinish = -1;
  // The state is copied inside the handler because the order of the listeners is the point: after
  // PassPlayer returns, all of them have run and the order can no longer be seen.
  rig.O.Level->Finished.SubscribeFn([&](bool, int32_t) {
    // Set to true only here and then narrowed by each bot portal, so it stays false if the handler
    // never runs, and a single portal that still costs something turns it false.
    botPortalsOpenAtFinish = true;
    for (auto* p : only.Portals())
      if (p->Team() != General::Team::PlayerTeam) botPortalsOpenAtFinish &= p->CurrentCost() == 0;
    progressAtFinish = rig.O.ProgressBar->Progress();
  });
  rig.PassPlayer(only);
  EXPECT_TRUE(botPortalsOpenAtFinish) << "the maze opened its bot portals before the finish ran";
  EXPECT_EQ(progressAtFinish, 0) << "the progress bar hears it after the finish";
  EXPECT_EQ(rig.O.ProgressBar->Progress(), 1);
  EXPECT_EQ(rig.O.Finish->CurrentIndex(), 1);
  EXPECT_EQ(rig.Store->GetInt("Level"), 2) << "finishing stored the next level";
}

TEST(GameScene, APlayerPassingIntoTheNextMazeStartsItsMonstersAfterTheDelay) {
  GameRig rig(3);
  Mazes::Maze& first = *rig.O.MazeCreator->Mazes()[0];
  Mazes::Maze& second = *rig.O.MazeCreator->Mazes()[1];
  rig.PassPlayer(first);
  EXPECT_GT(rig.O.Participants->Player()->GetTransform().Position().z, 30.0f)
      << "landed on a respawn point of the second maze";
  // Only looks for the pending delayed call, so the test does not have to wait until the monsters
  // start.
  EXPECT_TRUE(second.IsInvoking());
  EXPECT_EQ(rig.O.ProgressBar->Progress(), 1);
}

bool SameColor(Engine::Rgba a, Engine::Rgba b) {
  // Colours are compared with a small tolerance on each channel, since floating-point values need
  // not come back bit for bit.
  return std::abs(a.R - b.R) < 1e-4f && std::abs(a.G - b.G) < 1e-4f &&
         std::abs(a.B - b.B) < 1e-4f && std::abs(a.A - b.A) < 1e-4f;
}

// Prints on the floor now in the colour of `team`, in the order the pool handed them out.
std::vector<Participants::Footprint*> PrintsOf(const Engine::Scene& scene, General::Team team) {
  std::vector<Participants::Footprint*> all;
  // The prints hang below the pool manager, so the search starts there. A print is tied to a team
  // by its colour alone, so this tells teams apart only while their footprint colours differ.
  Pooling::PoolManager::Of(scene)->GetGameObject().GetComponentsInChildren(all);
  const Engine::Rgba color =
      Shipped().Data().Teams[size_t(General::TeamIndex(team))].Stickman.FootPrint;
  std::vector<Participants::Footprint*> out;
  for (auto* print : all)
    if (SameColor(print->GetComponent<Engine::SpriteRenderer>()->Color(), color))
      out.push_back(print);
  return out;
}

TEST(GameScene, ARunningPlayerLeavesFootprintsInItsTeamColourThatGoBackToThePool) {
  GameRig rig(1);
  rig.O.Level->Begin();
  rig.Step(2);
  auto* player = rig.O.Participants->Player();
  ASSERT_TRUE(PrintsOf(rig.Scene, General::Team::PlayerTeam).empty());
  const Engine::Vec3 start = player->GetTransform().Position();
  // Only through the finger, as a person plays: press, then hold a drag straight up.
  auto& input = rig.Scene.System<Engine::Input>();
  // The press gets a frame of its own so that the drag has a starting point. The pointer then
  // moves from 700 to 900, which is 200 pixels up the screen, and the run is expected along
  // positive z.
  input.SetPointer(true, {540, 700});
  rig.Step(1);
  input.SetPointer(true, {540, 900});
  // Fifty frames are one second, or two run cycles with four steps. The check below asks for
  // three, leaving room for the start of the run.
  rig.Step(50);
  const std::vector<Participants::Footprint*> prints =
      PrintsOf(rig.Scene, General::Team::PlayerTeam);
  // A run cycle of half a second sets a foot down twice.
  ASSERT_GE(prints.size(), 3u);
  const Engine::Vec3 at = player->GetTransform().Position();
  ASSERT_GT(at.z, start.z + 2.0f) << "the player ran up the screen";
  // The runner moved from start to its present place in a straight line, so each print must lie
  // between the two in z, with a centimetre to spare, and close to the line in x.
  for (const auto* print : prints) {
    const Engine::Vec3 p = print->GetTransform().Position();
    EXPECT_NEAR(p.y, at.y + 0.02f, 0.05f) << "flat on the floor";
    EXPECT_NEAR(p.x, at.x, 0.5f) << "along the straight run";
    EXPECT_GT(p.z, start.z - 0.01f);
    EXPECT_LT(p.z, at.z + 0.01f) << "behind the runner";
  }
  // Left and right feet take turns, either side of the line of the run.
  const float apart =
      std::abs(prints[0]->GetTransform().Position().x - prints[1]->GetTransform().Position().x);
  // Compares the first two prints handed out, so it depends on PrintsOf keeping the pool's order.
  // Two prints of the same foot would have nearly the same x.
  EXPECT_GT(apart, 0.1f);
  input.SetPointer(false, {540, 900});
  const auto& f = Shipped().Data().footprints;
  // Waits for the youngest print to live and fade out. If the two times add up to 3 seconds, that
  // is 150 frames, and the 15 extra add 0.3 seconds to cover rounding and the player coming to a
  // stop.
  rig.Step(int((f.Lifetime + f.FadeDuration) / 0.02f) + 15);
  EXPECT_TRUE(PrintsOf(rig.Scene, General::Team::PlayerTeam).empty())
      << "a standing player leaves no more, and every print faded back into its pool";
}

TEST(GameScene, EveryBotsFeetPrintInItsOwnColour) {
  GameRig rig(1);
  const auto& racers = rig.O.Participants->Participants();
  ASSERT_EQ(racers.size(), 4u);
  for (auto* racer : racers) {
    // Calls the footstep handler by its name, so a bot leaves a print without having to run. The
    // result tells whether something on the racer received the message.
    ASSERT_TRUE(racer->GetGameObject().SendMessage("SetLeftFootprint"));
    bool found = false;
    const Engine::Vec3 at = racer->GetTransform().Position();
    for (const auto* print : PrintsOf(rig.Scene, racer->Team()))
      found |= glm::distance(print->GetTransform().Position(), at) < 0.5f;
    EXPECT_TRUE(found) << "team " << General::TeamIndex(racer->Team());
  }
}

// The centre of an interface element's lower edge, in screen pixels.
Engine::Vec2 LowerEdgeCentre(const Engine::RectTransform& element) {
  Engine::Vec3 corners[4];
  element.GetWorldCorners(corners);
  // Corners 0 and 3 are the two ends of the lower edge. The height is taken from one of them,
  // which is right as long as the element is not rotated.
  return {0.5f * (corners[0].x + corners[3].x), corners[0].y};
}

TEST(GameScene, TheCounterStandsOverEachRacersHeadOnScreenAndFollowsItsLife) {
  GameRig rig(1);
  rig.Step(1);
  const Engine::Camera* camera = rig.Scene.System<Engine::RenderRegistry>().MainCamera();
  ASSERT_NE(camera, nullptr);
  const Engine::Vec2 screen = rig.Scene.System<Engine::Screen>().Size();
  // Drops the depth of the projected point, leaving pixels that can be compared with the interface
  // corners.
  auto onScreen = [&](const Engine::Transform& t) {
    const Engine::Vec3 p = camera->WorldToScreenPoint(t.Position(), screen);
    return Engine::Vec2{p.x, p.y};
  };
  for (auto* racer : rig.O.Participants->Participants()) {
    auto* counter = racer->GetGameObject().GetComponentInChildren<Participants::CrystalDisplayer>();
    ASSERT_NE(counter, nullptr);
    EXPECT_NEAR(counter->GetTransform().Position().y - racer->GetTransform().Position().y,
                Shipped().Data().counter.Height, 1e-3f);
    const auto* anchor = counter->GetComponent<Engine::WorldAnchor>();
    ASSERT_NE(anchor, nullptr);
    ASSERT_NE(anchor->Element(), nullptr);
    EXPECT_TRUE(anchor->IsShown());
    const Engine::Vec2 foot = LowerEdgeCentre(*anchor->Element());
    const Engine::Vec2 head = onScreen(counter->GetTransform());
    EXPECT_NEAR(foot.x, head.x, 0.5f);
    EXPECT_NEAR(foot.y, head.y, 0.5f);
  }
  auto* player = rig.O.Participants->Player();
  auto* counter = player->GetGameObject().GetComponentInChildren<Participants::CrystalDisplayer>();
  const Engine::RectTransform& badge = *counter->GetComponent<Engine::WorldAnchor>()->Element();
  auto* amount = badge.GetGameObject().GetComponentInChildren<Engine::Text>();
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->GetText(), "0");
  // The event is raised by hand, so the label is tested without collecting crystals. It must
  // change at once, as no frame runs before the check.
  player->Collector()->CountChanged.Raise(7);
  EXPECT_EQ(amount->GetText(), "7");
  // Past the authored threshold the point climbs with the stack, and the badge with it.
  const auto& authored = Shipped().Data().counter;
  // Five above the threshold must lift the point by five height steps, whatever the authored
  // threshold is. The frames that follow let the point and its badge move.
  player->Collector()->CountChanged.Raise(authored.MinValueForChange + 5);
  rig.Step(10);
  EXPECT_NEAR(counter->GetTransform().LocalPosition().y, authored.Height + 5 * authored.HeightStep,
              1e-4f);
  EXPECT_NEAR(LowerEdgeCentre(badge).y, onScreen(counter->GetTransform()).y, 0.5f);
  // Death and respawn must switch the text within the call itself, since no frame runs between
  // these lines.
  player->Die();
  EXPECT_FALSE(amount->Enabled());
  player->Respawn(player->GetTransform().Position());
  EXPECT_TRUE(amount->Enabled());
}

}  // namespace
