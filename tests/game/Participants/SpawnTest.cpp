#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "tests/game/Participants/ParticipantFixture.h"

namespace {

using General::Team;

class Spawning : public ParticipantTest::OneMazeCourse {};

TEST_F(Spawning, PlayerFirstThenBotsWithRisingPrioritiesOnFourDifferentPoints) {
  _spawner->Spawn(*_maze, General::LevelData(12.0f, 4.5f, 1, {{4, false}}));
  const auto& ps = _spawner->Participants();
  ASSERT_EQ(ps.size(), 4u);
  EXPECT_EQ(ps[0], _spawner->Player());
  const Team teams[] = {Team::PlayerTeam, Team::Team2, Team::Team3, Team::Team4};
  std::set<std::pair<float, float>> points;
  for (size_t i = 0; i < ps.size(); ++i) {
    EXPECT_EQ(ps[i]->Team(), teams[i]);
    EXPECT_EQ(ps[i]->GetComponent<Engine::NavMeshAgent>()->AvoidancePriority(), 50 + int(i));
    const Engine::Vec3 at = ps[i]->GetTransform().Position();
    EXPECT_EQ(std::fabs(at.x), 6.0f);
    EXPECT_EQ(std::fabs(at.z), 6.0f);
    points.insert({at.x, at.z});
  }
  EXPECT_EQ(points.size(), 4u);
  // Bots take the level's speed.
  EXPECT_EQ(ps[1]->GetComponent<Engine::NavMeshAgent>()->Speed(), 4.5f);
  // Nobody begins before the level does.
  EXPECT_FALSE(ps[0]->IsImmortal());
  _spawner->Begin();
  for (const auto* p : ps) EXPECT_TRUE(p->IsImmortal());
}

TEST_F(Spawning, TheSameLevelSeedGivesTheSameStartPoints) {
  _scene.GetRandom().InitState(9);
  _spawner->Spawn(*_maze, General::LevelData(12.0f, 4.5f, 1, {{4, false}}));
  std::vector<Engine::Vec3> first;
  for (const auto* p : _spawner->Participants()) first.push_back(p->GetTransform().Position());
  for (auto* p : _spawner->Participants()) _scene.Destroy(p->GetGameObject());
  Step();
  _scene.GetRandom().InitState(9);
  _spawner->Spawn(*_maze, General::LevelData(12.0f, 4.5f, 1, {{4, false}}));
  for (size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(_spawner->Participants()[i]->GetTransform().Position(), first[i]);
}

TEST_F(Spawning, WithoutBotsOnlyThePlayerComes) {
  _spawner->SetBotsTeams({});
  _spawner->Spawn(*_maze, General::LevelData());
  ASSERT_EQ(_spawner->Participants().size(), 1u);
  EXPECT_EQ(_spawner->Participants()[0]->Team(), Team::PlayerTeam);
}

TEST_F(Spawning, FewerStartPointsThanParticipantsSpawnsNobody) {
  auto small = GameTest::MakeMazeTemplate({.RespawnPoints = {{0, 0, 0}, {4, 0, 0}}});
  auto& cramped = _scene.Spawn<Mazes::Maze>(*small, {0, 0, 0}, Engine::QuatIdentity());
  cramped.Init(4, false, *_monsters);
  EXPECT_THROW(_spawner->Spawn(cramped, General::LevelData()), std::logic_error);
  EXPECT_TRUE(_spawner->Participants().empty());
  EXPECT_EQ(_scene.FindComponent<Participants::Player::Player>(), nullptr);
}

}  // namespace
