#include <gtest/gtest.h>

#include <filesystem>

#include "content/ChainDump.h"
#include "content/ContentLoader.h"
#include "content/GameScene.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Navigation/NavMeshAgent.h"
#include "engine/Storage/SettingsStore.h"
#include "game/General/Finish.h"
#include "game/General/LevelConditionController.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/General/StartGameController.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Player/Player.h"
#include "game/UI/ProgressBar.h"

namespace {

const Content::GameContent& Shipped() {
  static const Content::GameContent content{[] {
    Content::ContentSet data;
    Content::ContentReport report;
    if (!Content::ContentLoader::Load(Content::ContentLoader::DefaultRoot(), data, report))
      throw std::runtime_error(report.Errors()[0].ToString());
    return data;
  }()};
  return content;
}

TEST(ChainDump, TheSameLevelPrintsTheSameChain) {
  const std::string a = Content::ChainDump::Dump(Shipped(), 10);
  EXPECT_EQ(a, Content::ChainDump::Dump(Shipped(), 10));
  EXPECT_NE(a.find("level 10: 4 mazes"), std::string::npos) << a;
  EXPECT_NE(a.find("finish at (0.00, 0.00, 200.00)"), std::string::npos) << a;
  EXPECT_NE(a, Content::ChainDump::Dump(Shipped(), 11)) << "another seed, another chain";
}

TEST(ChainDump, LevelsBeyondTheConfigurationsReuseTheLast) {
  const int last = int(Shipped().Data().levels.size());
  const std::string beyond = Content::ChainDump::Dump(Shipped(), last + 5);
  const auto& entries = Shipped().Data().levels.back().PortalDatas();
  EXPECT_NE(beyond.find("PlayerTeam=" + std::to_string(entries[0].PortalCost())), std::string::npos)
      << beyond;
  EXPECT_NE(beyond.find("maze 3:"), std::string::npos);
}

// The whole authored scene for one level, with the level number kept in a scratch store.
struct GameRig {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "shard-game-scene";
  Engine::Scene scene;
  std::unique_ptr<Engine::SettingsStore> store;
  Content::GameScene::Objects o;

  explicit GameRig(int level) {
    std::filesystem::remove_all(folder);
    store = std::make_unique<Engine::SettingsStore>(folder);
    store->SetInt("Level", level);
    scene.SetBuilder([this](Engine::Scene& s) {
      o = Content::GameScene::Build(s, Shipped());
      o.level->SetSettingsStore(store.get());
    });
    scene.Load();
    // The course is built on the first frame; its portals start on the second.
    scene.Frame(0.02);
    scene.Frame(0.02);
  }
  ~GameRig() { std::filesystem::remove_all(folder); }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) scene.Frame(0.02);
  }
  // Opens the player's portal of `maze` and stands the player in it.
  void PassPlayer(Mazes::Maze& maze) {
    auto* player = o.participants->Player();
    for (Mazes::Portals::Portal* portal : maze.Portals()) {
      if (portal->Team() != General::Team::PlayerTeam) continue;
      portal->ForceActivate();
      player->GetComponent<Engine::NavMeshAgent>()->SetEnabled(false);
      player->GetTransform().SetPosition(portal->GetTransform().Position());
    }
    Step(3);
  }
};

TEST(GameScene, StartUpBuildsTheStoredLevelsChain) {
  Engine::LogCapture log;
  GameRig rig(3);
  EXPECT_EQ(rig.o.level->Number(), 3);
  EXPECT_EQ(rig.o.mazeCreator->Mazes().size(), 2u);
  EXPECT_EQ(rig.o.startGame->StartMaze(), rig.o.mazeCreator->Mazes()[0]);
  EXPECT_EQ(rig.o.progressBar->CellCount(), 2);
  EXPECT_EQ(rig.o.participants->Participants().size(), 4u);
  const auto lines = log.Lines();
  auto at = [&](const char* text) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return int(i);
    return -1;
  };
  EXPECT_GE(at("Start mazes creating"), 0);
  EXPECT_LT(at("Start mazes creating"), at("Stop mazes creating"));
  EXPECT_LT(at("Stop mazes creating"), at("Start progress bar creating")) << "the chain comes first";
}

TEST(GameScene, BeginningTheLevelDropsTheFirstMazesMonsters) {
  GameRig rig(1);
  auto* monster = rig.o.mazeCreator->Mazes()[0]->Monsters()[0];
  const float height = monster->GetTransform().LocalPosition().y;
  EXPECT_GT(height, 1.0f);
  rig.Step(50);
  EXPECT_FLOAT_EQ(monster->GetTransform().LocalPosition().y, height) << "nothing falls before Begin";
  rig.o.level->Begin();
  rig.Step(100);
  EXPECT_FLOAT_EQ(monster->GetTransform().LocalPosition().y, 0.0f);
}

TEST(GameScene, DeactivatedReachesTheOwnMazeThenTheFinishThenTheProgressBar) {
  GameRig rig(1);
  Mazes::Maze& only = *rig.o.mazeCreator->Mazes()[0];
  bool botPortalsOpenAtFinish = false;
  int progressAtFinish = -1;
  rig.o.level->Finished.SubscribeFn([&](bool, int32_t) {
    botPortalsOpenAtFinish = true;
    for (auto* p : only.Portals())
      if (p->Team() != General::Team::PlayerTeam) botPortalsOpenAtFinish &= p->CurrentCost() == 0;
    progressAtFinish = rig.o.progressBar->Progress();
  });
  rig.PassPlayer(only);
  EXPECT_TRUE(botPortalsOpenAtFinish) << "the maze opened its bot portals before the finish ran";
  EXPECT_EQ(progressAtFinish, 0) << "the progress bar hears it after the finish";
  EXPECT_EQ(rig.o.progressBar->Progress(), 1);
  EXPECT_EQ(rig.o.finish->CurrentIndex(), 1);
  EXPECT_EQ(rig.store->GetInt("Level"), 2) << "finishing stored the next level";
}

TEST(GameScene, APlayerPassingIntoTheNextMazeStartsItsMonstersAfterTheDelay) {
  GameRig rig(3);
  Mazes::Maze& first = *rig.o.mazeCreator->Mazes()[0];
  Mazes::Maze& second = *rig.o.mazeCreator->Mazes()[1];
  rig.PassPlayer(first);
  EXPECT_GT(rig.o.participants->Player()->GetTransform().Position().z, 30.0f)
      << "landed on a respawn point of the second maze";
  EXPECT_TRUE(second.IsInvoking());
  EXPECT_EQ(rig.o.progressBar->Progress(), 1);
}

}  // namespace
