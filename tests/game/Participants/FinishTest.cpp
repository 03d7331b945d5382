/*
 * Plays the end of a race on the one-maze course and checks places, landing points and the order
 * of the events. SetUp spawns the participants and writes the level's result and each
 * participant's finish into one log. The tests then send participants through their portals with
 * Arrive and compare that log. The level's result depends on the player's arrival alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/UI/Text.h"
#include "game/Participants/ParticipantAnimator.h"
#include "tests/game/Participants/ParticipantFixture.h"

namespace {

using General::Team;
using Participants::Participant;

class Finishing : public ParticipantTest::OneMazeCourse {
 protected:
  void SetUp() override {
    OneMazeCourse::SetUp();
    _scene.System<Participants::FinishCelebrations>().Refresh();
    _spawner->Spawn(*_maze, General::LevelData(12.0f, 4.5f, 1, {{4, false}}));
    _level->Finished.SubscribeFn([this](bool won, int32_t place) {
      _results.push_back({won, place});
      _log += "Level(" + std::to_string(place) + ") ";
    });
    // The participants exist only after Spawn, so the subscriptions have to follow it. The banner
    // text is read while the event is raised, which shows that the place is already set by then.
    for (Participant* p : _spawner->Participants())
      p->Finished.SubscribeFn([this](Participant& who) {
        _log += "Finished(team " + std::to_string(General::TeamIndex(who.Team())) + ", " +
                std::string(who.GetFinishBanner().Text()->GetText()) + ") ";
      });
    Step();
  }
  Participant& Of(Team team) {
    for (Participant* p : _spawner->Participants())
      if (p->Team() == team) return *p;
    throw std::logic_error("no participant");
  }
  // Repeats the spacing of the fixture's points, 3 m apart from x = -4.5. Landing(2) is thus x =
  // 1.5, and z lies 3 m behind the finish. Change both places together.
  Engine::Vec3 Landing(int index) const {
    return _finish->GetTransform().Position() + Engine::Vec3{-4.5f + 3.0f * float(index), 0, 3};
  }
  static void ExpectAt(const Participant& p, Engine::Vec3 at) {
    EXPECT_NEAR(p.GetTransform().Position().x, at.x, 0.05f);
    EXPECT_NEAR(p.GetTransform().Position().z, at.z, 0.05f);
  }

  std::vector<std::pair<bool, int>> _results;
  std::string _log;
};

TEST_F(Finishing, ThePlayerFirstWinsBeforeItsBannerShows) {
  Arrive(Of(Team::PlayerTeam));
  EXPECT_EQ(_log, "Level(1) Finished(team 0, 1st) ");
  ASSERT_EQ(_results.size(), 1u);
  EXPECT_TRUE(_results[0].first);
  ExpectAt(Of(Team::PlayerTeam), Landing(0));
  // The other portals of the last maze are open at once.
  for (Team team : {Team::Team2, Team::Team3, Team::Team4}) {
    auto* zone = PortalOf(team).GetComponent<Engine::Collider>();
    EXPECT_TRUE(zone->Enabled());
  }
  // The fixture starts the course at level 3, so a win must store 4.
  EXPECT_EQ(_store->GetInt(General::LevelConditionController::LevelKey), 4);
}

// The player comes third, so the level is lost with place 3. Its entry stands right before the
// player's own "Finished", and the last arrival adds none.
TEST_F(Finishing, PlacesAndLandingPointsFollowArrivalOrder) {
  Arrive(Of(Team::Team3));
  Arrive(Of(Team::Team2));
  EXPECT_TRUE(_results.empty());
  Arrive(Of(Team::PlayerTeam));
  Arrive(Of(Team::Team4));
  EXPECT_EQ(_log,
            "Finished(team 2, 1st) Finished(team 1, 2nd) Level(3) Finished(team 0, 3rd) "
            "Finished(team 3, 4th) ");
  ASSERT_EQ(_results.size(), 1u) << "the level ends once, with the player's arrival";
  EXPECT_FALSE(_results[0].first);
  EXPECT_EQ(_results[0].second, 3);
  ExpectAt(Of(Team::Team3), Landing(0));
  ExpectAt(Of(Team::Team2), Landing(1));
  ExpectAt(Of(Team::PlayerTeam), Landing(2));
  ExpectAt(Of(Team::Team4), Landing(3));
  EXPECT_EQ(_finish->CurrentIndex(), 4);
}

TEST_F(Finishing, AFinishedPlayerStaysAliveAndNoLongerSteers) {
  // The cast relies on the player's team being filled from the player prefab.
  auto& player = static_cast<Participants::Player::Player&>(Of(Team::PlayerTeam));
  Arrive(player);
  EXPECT_FALSE(player.IsDead());
  EXPECT_FALSE(player.IsSteeringAllowed());
  const Engine::Vec3 at = player.GetTransform().Position();
  // A press followed by a 260 px drag would normally steer. The position must stay exactly equal,
  // not just close.
  Pointer(true, {360, 640});
  Step();
  Pointer(true, {360, 900});
  Step(10);
  EXPECT_EQ(player.GetTransform().Position(), at);
}

}  // namespace
