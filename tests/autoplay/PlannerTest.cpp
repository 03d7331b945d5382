#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "autoplay/Perception.h"
#include "autoplay/Planner.h"
#include "game/General/LevelConditionController.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Mazes/Crystals/Crystal.h"
#include "game/Mazes/Crystals/CrystalManager.h"
#include "game/Mazes/Maze.h"
#include "game/Participants/Player/Player.h"
#include "tests/engine/Navigation/NavTestScene.h"
#include "tests/support/ShippedScene.h"

namespace {

using Autoplay::Perception;
using Autoplay::Planner;
using Autoplay::Threat;
using Engine::Vec3;

// The navigation tests' course (a 20 m floor, a wall along z = 0 with a gap at x 6 to 10) and an
// island 30 m off it that no path reaches.
class PlannerTest : public Engine::NavTest::NavScene {
 protected:
  void SetUp() override {
    NavScene::SetUp();
    Engine::NavTest::AddBox(_scene, "Island", Vec3(40.0f, -0.1f, 0.0f), Vec3(6.0f, 0.2f, 6.0f),
                            Engine::NavMeshSourceRole::Walkable);
  }

  // A monster standing in the gap, looking out of it along +x.
  static Threat InTheGap() {
    Threat t;
    t.Eyes = {9.0f, 1.2f, 0.0f};
    t.Forward = {1.0f, 0.0f, 0.0f};
    return t;
  }

  Perception _perception{_scene};
  Planner _planner{_scene, _perception};
};

const Vec3 kSouth{0.0f, 0.0f, -5.0f};
const Vec3 kNorth{0.0f, 0.0f, 5.0f};

TEST_F(PlannerTest, WithoutAMeshTheWayIsTheStraightLine) {
  bool reaches = false;
  EXPECT_FLOAT_EQ(_planner.PlanPath(kSouth, Vec3(0.0f, 3.0f, 5.0f), &reaches), 10.0f)
      << "flat length: height is not walked";
  EXPECT_TRUE(reaches);
  ASSERT_EQ(_planner.Corners().size(), 2u);
  EXPECT_EQ(_planner.Corners().front(), kSouth);
}

TEST_F(PlannerTest, TheWayRoundsTheWallAndAnIslandIsNotWithinReach) {
  ASSERT_TRUE(Build());
  bool reaches = false;
  const float length = _planner.PlanPath(kSouth, kNorth, &reaches);
  EXPECT_TRUE(reaches);
  EXPECT_GT(length, 2.0f * std::sqrt(6.5f * 6.5f + 5.0f * 5.0f) - 0.5f) << "through the gap";
  EXPECT_GE(_planner.Corners().size(), 3u);

  // The mesh gives a way as near as it gets, but a crystal there cannot be picked up.
  _planner.PlanPath(kSouth, Vec3(40.0f, 0.0f, 0.0f), &reaches);
  EXPECT_FALSE(reaches);
}

TEST_F(PlannerTest, PathDangerIsJudgedAlongTheWayWalkedNotTheLineBetweenItsEnds) {
  _perception.SetThreats({InTheGap()});
  float worst = -1.0f;
  float sum = -1.0f;
  // Through the wall the line passes 9 m behind the monster: it would not notice.
  _planner.PathDanger(_planner.PlanPath(kSouth, kNorth), 0.5f, worst, sum);
  EXPECT_LT(worst, Perception::kSeenDanger);

  ASSERT_TRUE(Build());
  const float length = _planner.PlanPath(kSouth, kNorth);
  _planner.PathDanger(length, 0.5f, worst, sum);
  EXPECT_GE(worst, Perception::kCaughtDanger) << "the way through the gap brushes past it";
  float finerWorst = 0.0f;
  float finerSum = 0.0f;
  _planner.PathDanger(length, 0.25f, finerWorst, finerSum);
  // Summed per metre: how finely the way is sampled barely changes it.
  EXPECT_NEAR(finerSum, sum, 0.15f * sum);
  // Only as far as asked: the first metre, well south of the wall, is safe.
  _planner.PathDanger(1.0f, 0.5f, worst, sum);
  EXPECT_EQ(worst, 0.0f);
  EXPECT_EQ(sum, 0.0f);
}

TEST_F(PlannerTest, PathDangerOfNothingToWalkIsNoneAndEveryWalkEnds) {
  _perception.SetThreats({InTheGap()});
  ASSERT_TRUE(Build());
  const float length = _planner.PlanPath(kSouth, kNorth);
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* What;
    float Length;
    float Spacing;
    bool None;  // no danger reported
  } cases[] = {
      {"no length", 0.0f, 0.5f, true},
      {"a negative length", -3.0f, 0.5f, true},
      {"a length that is not a number", kNaN, 0.5f, true},
      {"an infinite length", kInf, 0.5f, true},
      {"no spacing", length, 0.0f, true},
      {"a spacing that is not a number", length, kNaN, true},
      {"a spacing far too fine to walk", length, 1e-12f, false},
      {"a spacing longer than the path: its end alone", length, 1e6f, false},
  };
  for (const Case& c : cases) {
    float worst = -1.0f;
    float sum = -1.0f;
    _planner.PathDanger(c.Length, c.Spacing, worst, sum);
    if (c.None) {
      EXPECT_EQ(worst, 0.0f) << c.What;
      EXPECT_EQ(sum, 0.0f) << c.What;
    } else {
      EXPECT_TRUE(std::isfinite(worst) && std::isfinite(sum)) << c.What;
    }
  }
  // The fine walk still finds the worst of it.
  float worst = 0.0f;
  float sum = 0.0f;
  _planner.PathDanger(length, 1e-12f, worst, sum);
  EXPECT_GE(worst, Perception::kCaughtDanger);
}

// The first level as it ships, begun, its crystals laid out, the player at the start.
struct ShippedLevel : Testing::ShippedScene {
  Perception perception{Scene};
  Planner planner{Scene, perception};
  Participants::Player::Player* Player = nullptr;

  ShippedLevel() : ShippedScene(1, "shard-autoplay-planner") {
    Engine::Log::SetConsoleMinimumLevel(Engine::LogLevel::Error);
    Scene.Load();
    Scene.Frame(0.02);
    Scene.Frame(0.02);
    O.Level->Begin();
    for (int i = 0; i < 150; ++i) Scene.Frame(0.02);
    Player = O.Participants->Player();
    perception.Read(O, *Player);
  }
  Vec3 From() const { return Player->GetTransform().Position(); }
  std::vector<const Mazes::Crystals::Crystal*> Lying() const {
    std::vector<const Mazes::Crystals::Crystal*> lying;
    for (const Mazes::Crystals::Crystal* c :
         perception.Maze()->GetComponent<Mazes::Crystals::CrystalManager>()->Crystals())
      if (c && c->GetGameObject().ActiveInHierarchy()) lying.push_back(c);
    return lying;
  }
  // A monster sitting at `at`, looking away from the player.
  Threat SittingAt(Vec3 at) const {
    Threat t;
    t.Eyes = at + Vec3(0.0f, 1.2f, 0.0f);
    const Vec3 away = at - From();
    t.Forward = glm::normalize(Vec3(away.x, 0.0f, away.z));
    return t;
  }
};

TEST(PlannerShipped, TheCrystalChosenIsTheNearestByPathUntilAMonsterStandsByIt) {
  ShippedLevel level;
  ASSERT_NE(level.perception.Portal(), nullptr);
  ASSERT_GE(level.Lying().size(), 3u) << "crystals laid out";
  level.perception.SetThreats({});
  const Mazes::Crystals::Crystal* first =
      level.planner.SafestCrystal(*level.perception.Portal(), level.From());
  ASSERT_NE(first, nullptr);
  const float firstLength = level.planner.PlanPath(level.From(), first->GetTransform().Position());
  for (const Mazes::Crystals::Crystal* c : level.Lying()) {
    bool reaches = false;
    const float length =
        level.planner.PlanPath(level.From(), c->GetTransform().Position(), &reaches);
    if (reaches) {
      EXPECT_LE(firstLength, length + 1e-3f) << "a crystal nearer by path was passed over";
    }
  }

  // Just beyond it, looking on: the player stands clear, but the crystal is within its reach.
  const Vec3 at = first->GetTransform().Position();
  const Vec3 beyond = glm::normalize(Vec3(at.x - level.From().x, 0.0f, at.z - level.From().z));
  level.perception.SetThreats({level.SittingAt(at + beyond * 3.0f)});
  ASSERT_LT(level.perception.Danger(level.From(), 0.0f), Perception::kSeenDanger);
  ASSERT_GE(level.perception.Danger(at, 0.0f), Perception::kCaughtDanger);
  EXPECT_EQ(level.planner.SafestCrystal(*level.perception.Portal(), level.From()), first)
      << "a choice is kept for a moment, so the finger does not dither";
  Planner fresh(level.Scene, level.perception);
  const Mazes::Crystals::Crystal* second =
      fresh.SafestCrystal(*level.perception.Portal(), level.From());
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  float worst = 0.0f;
  float sum = 0.0f;
  const float length = fresh.PlanPath(level.From(), second->GetTransform().Position());
  fresh.PathDanger(length, 1.0f, worst, sum);
  EXPECT_LT(worst, Perception::kCaughtDanger) << "its way does not lead into a catch";
}

TEST(PlannerShipped, NoCrystalIsChosenWhenEveryWayStartsInsideACone) {
  ShippedLevel level;
  ASSERT_FALSE(level.Lying().empty());
  // A metre from the player: every first step is within its all-round reach.
  Threat behind = level.SittingAt(level.From() + Vec3(0.0f, 0.0f, -1.0f));
  level.perception.SetThreats({behind});
  EXPECT_EQ(level.planner.SafestCrystal(*level.perception.Portal(), level.From()), nullptr);
}

}  // namespace
