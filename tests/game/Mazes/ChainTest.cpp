/*
 * Checks how a course is built from maze templates. A rig wires a creator, a finish, a
 * participants spawner and a monster spawner into one scene, and a test then calls Create with a
 * level index. The outcome is read back from the creator's mazes and player portals, the finish
 * position and the participants list. Mazes stand 50 apart along z, with the finish one more step
 * after the last. The chain depends on the scene's random generator, so the test that compares
 * chains seeds it after building the rig and before Create.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/Core/Log.h"
#include "game/General/Finish.h"
#include "game/General/LevelData.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Mazes/MazeCreator.h"
#include "tests/game/SpineFixture.h"

namespace {

using GameTest::SpineScene;
using General::LevelData;
using General::PortalData;
using General::Team;

// A course builder over `mazeCount` hand-made maze templates and eight monster templates.
struct ChainRig {
  SpineScene S;
  // The rig owns the templates and hands out raw pointers. Growing the vector moves just the
  // unique_ptrs, so pointers already taken stay valid.
  std::vector<std::unique_ptr<Engine::Template>> MazeTemplates;
  std::vector<std::unique_ptr<Engine::Template>> MonsterTemplates;
  std::unique_ptr<Engine::Template> PlayerTemplate =
      GameTest::MakeParticipantTemplate<Participants::Player::Player>("Player");
  std::unique_ptr<Engine::Template> BotTemplate =
      GameTest::MakeParticipantTemplate<Participants::Bots::Bot>("Bot");
  Mazes::MazeCreator* Creator = nullptr;
  General::Finish* Finish = nullptr;
  General::ParticipantsSpawner* Participants = nullptr;

  // The number of templates is independent of what the levels ask for, which lets a test offer too
  // few. The three default bot teams plus the player make four participants.
  ChainRig(std::vector<LevelData> levels, int templates,
           std::vector<Team> bots = {Team::Team2, Team::Team3, Team::Team4}) {
    std::vector<const Engine::Template*> mazes;
    for (int i = 0; i < templates; ++i) {
      MazeTemplates.push_back(GameTest::MakeMazeTemplate({.Name = "Maze " + std::to_string(i)}));
      mazes.push_back(MazeTemplates.back().get());
    }
    std::vector<const Engine::Template*> monsters;
    // Eight is the most any level here needs when no monster may repeat: four mazes with two
    // monsters each.
    for (int i = 0; i < 8; ++i) {
      MonsterTemplates.push_back(GameTest::MakeMonsterTemplate("Monster " + std::to_string(i)));
      monsters.push_back(MonsterTemplates.back().get());
    }
    auto& spawner = S.MakeMonsterSpawner(monsters);
    // All references are set inside this construction block, so the components are fully wired by
    // EndConstruction.
    S.Scene.BeginConstruction();
    auto& colors = S.Scene.CreateObject("Colors").AddComponent<General::ColorManager>();
    Finish = &S.Scene.CreateObject("Finish").AddComponent<General::Finish>();
    std::vector<Engine::Transform*> points;
    // The points are children of the finish, so they follow it when the creator moves it. They sit
    // side by side at local x 0, 1, 2 and 3.
    for (int i = 0; i < 4; ++i) {
      auto& p = S.Scene.CreateObject("Point", &Finish->GetTransform());
      p.GetTransform().SetLocalPosition({float(i), 0, 2});
      points.push_back(&p.GetTransform());
    }
    Finish->SetPoints(points);
    Participants =
        &S.Scene.CreateObject("Participants").AddComponent<General::ParticipantsSpawner>();
    Participants->SetPlayerPrefab(PlayerTemplate.get());
    Participants->SetBotPrefab(BotTemplate.get());
    Participants->SetBotsTeams(std::move(bots));
    Participants->SetColorManager(&colors);
    Finish->SetSpawner(Participants);
    Creator = &S.Scene.CreateObject("Mazes").AddComponent<Mazes::MazeCreator>();
    Creator->SetLevelDatas(std::move(levels));
    Creator->SetMazePrefabs(mazes);
    Creator->SetMonsterSpawner(&spawner);
    Creator->SetFinish(Finish);
    Creator->SetParticipantsSpawner(Participants);
    S.Scene.EndConstruction();
  }

  // Everything a chain is made of, as text.
  std::string Describe() const {
    // Text can be compared between rigs, whereas object pointers from two separate scenes would
    // always differ. Maze order, monster order and participant order all count in the comparison.
    std::string out;
    for (const Mazes::Maze* maze : Creator->Mazes()) {
      out += maze->GetGameObject().Name() + "@" + std::to_string(maze->GetTransform().Position().z);
      for (const auto* m : maze->Monsters()) out += " " + m->GetGameObject().Name();
      out += "\n";
    }
    for (const auto* p : Participants->Participants()) {
      const Engine::Vec3 at = p->GetTransform().Position();
      out += std::to_string(at.x) + "," + std::to_string(at.z) + "\n";
    }
    return out;
  }
};

// Makes one portal entry per maze, with costs rising by 2: three mazes with the default first cost
// get 6, 8 and 10.
LevelData Level(int mazes, bool twoMonsters = false, int firstCost = 6) {
  std::vector<PortalData> entries;
  for (int i = 0; i < mazes; ++i) entries.emplace_back(firstCost + 2 * i, twoMonsters);
  return LevelData(15.0f, 5.0f, mazes, entries);
}

TEST(MazeCreator, OneMazeLeadsStraightToTheFinish) {
  ChainRig rig({Level(1)}, 3);
  // The capture has to exist before Create runs, or the start line would be missed.
  Engine::LogCapture log;
  rig.Creator->Create(0);
  ASSERT_EQ(rig.Creator->Mazes().size(), 1u);
  EXPECT_EQ(rig.Creator->Mazes()[0]->GetTransform().Position(), Engine::Vec3(0, 0, 0));
  EXPECT_EQ(rig.Finish->GetTransform().Position(), Engine::Vec3(0, 0, 50));
  ASSERT_EQ(rig.Creator->PlayerPortals.size(), 1u);
  EXPECT_EQ(rig.Creator->PlayerPortals[0]->Team(), Team::PlayerTeam);
  const auto lines = log.Lines();
  // Stops the test here when there are fewer than two lines, because front and back on an empty
  // list are undefined.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines.front().find("Start mazes creating"), std::string::npos);
  EXPECT_NE(lines.back().find("Stop mazes creating"), std::string::npos);
}

TEST(MazeCreator, ThreeMazesStandAlongZWithTheirPlayerPortalsInOrder) {
  ChainRig rig({Level(3)}, 4);
  rig.Creator->Create(0);
  ASSERT_EQ(rig.Creator->Mazes().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rig.Creator->Mazes()[i]->GetTransform().Position(),
              Engine::Vec3(0, 0, 50.0f * float(i)));
    // Being a child of maze i ties portal i to that maze, so the order of the portal list is
    // checked as well as its length.
    EXPECT_EQ(rig.Creator->PlayerPortals[i]->GetGameObject().GetTransform().Parent(),
              &rig.Creator->Mazes()[i]->GetTransform());
    EXPECT_EQ(rig.Creator->PlayerPortals[i]->CurrentCost(), 6 + 2 * int(i));
  }
  EXPECT_EQ(rig.Finish->GetTransform().Position(), Engine::Vec3(0, 0, 150));
}

TEST(MazeCreator, ExactlyAsManyTemplatesAsMazesUsesEachOnce) {
  // Four templates for four mazes leave no spare, so a single repeated template would shrink the
  // set of names below four.
  ChainRig rig({Level(4, true)}, 4);
  rig.Creator->Create(0);
  std::set<std::string> names;
  std::set<std::string> monsters;
  for (const auto* maze : rig.Creator->Mazes()) {
    names.insert(maze->GetGameObject().Name());
    for (const auto* m : maze->Monsters()) {
      monsters.insert(m->GetGameObject().Name());
      EXPECT_EQ(m->GetTransform().Parent(), &maze->GetTransform());
    }
  }
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(monsters.size(), 8u) << "every monster is a different template";
}

TEST(MazeCreator, ParticipantsStartOnDifferentPointsOfTheFirstMaze) {
  ChainRig rig({Level(2)}, 2);
  rig.Creator->Create(0);
  const auto& ps = rig.Participants->Participants();
  ASSERT_EQ(ps.size(), 4u);
  EXPECT_EQ(ps[0]->Team(), Team::PlayerTeam);
  // The set drops equal pairs, so a size of four means that no two participants share a spot.
  std::set<std::pair<float, float>> spots;
  for (const auto* p : ps) {
    spots.insert({p->GetTransform().Position().x, p->GetTransform().Position().z});
    // The second maze stands at z 50, so a limit of 10 around zero tells the two mazes apart.
    EXPECT_LT(std::abs(p->GetTransform().Position().z), 10.0f) << "in the first maze";
  }
  EXPECT_EQ(spots.size(), 4u);
}

TEST(MazeCreator, SameSeedBuildsTheSameChainAndALevelBeyondTheListUsesTheLast) {
  // Five configurations; index 7 (level 8) uses the last one but its own seed.
  std::vector<LevelData> levels{Level(1), Level(1), Level(2), Level(3), Level(3, true, 20)};
  // Each call gets a new rig, so nothing carries over between builds. Seeding comes after the rig
  // is made, so draws spent while wiring it cannot shift the result.
  auto build = [&](int index, int seed) {
    ChainRig rig(levels, 6);
    rig.S.Scene.GetRandom().InitState(seed);
    rig.Creator->Create(index);
    // The first portal cost reveals which configuration was used: 20 appears in the last one
    // alone, the others start at 6.
    EXPECT_EQ(rig.Creator->Data().PortalDatas()[0].PortalCost(), index >= 4 ? 20 : 6);
    return rig.Describe();
  };
  EXPECT_EQ(build(7, 8), build(7, 8));
  // Across a run of seeds the last configuration draws more than one chain.
  std::set<std::string> chains;
  // Two different seeds may happen to give the same chain, so eight are tried and just one
  // difference among them is required.
  for (int seed = 5; seed <= 12; ++seed) chains.insert(build(7, seed));
  EXPECT_GT(chains.size(), 1u);
}

TEST(MazeCreator, BrokenLimitsAreRefusedBeforeAnythingIsSpawned) {
  struct Case {
    const char* What;
    LevelData Level;
    int Templates;
  };
  // Each case breaks one limit and keeps the other: the second has three templates for two mazes,
  // so the single portal entry is what falls short.
  const Case cases[] = {
      {"more mazes than templates", Level(3), 2},
      {"fewer portal entries than mazes", LevelData(15, 5, 2, {PortalData(6, false)}), 3},
  };
  for (const Case& c : cases) {
    ChainRig rig({c.Level}, c.Templates);
    // Counted after the rig is complete, so an equal count after the throw means that no object
    // was left behind.
    const size_t before = rig.S.Scene.ObjectCount();
    EXPECT_THROW(rig.Creator->Create(0), std::invalid_argument) << c.What;
    EXPECT_EQ(rig.S.Scene.ObjectCount(), before) << c.What;
  }
}

TEST(MazeCreator, WithoutBotsOnlyThePlayerIsSpawned) {
  // The explicit empty list replaces the three default bot teams.
  ChainRig rig({Level(1)}, 1, {});
  rig.Creator->Create(0);
  ASSERT_EQ(rig.Participants->Participants().size(), 1u);
  EXPECT_NE(rig.Participants->Player(), nullptr);
}

}  // namespace
