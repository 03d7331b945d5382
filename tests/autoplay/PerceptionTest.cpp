/*
 * Checks the danger score that perception gives a point for a set of monsters. Monsters are placed
 * by hand, a point is given as an angle and a distance from the first one, and the score is sorted
 * into bands so that the tests don't depend on exact values. Later tests compare raw scores, to
 * show that danger grows with nearness, adds up over monsters and is cut off by walls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "autoplay/Perception.h"
#include "engine/Core/Scene.h"
#include "engine/Physics/BoxCollider.h"
#include "engine/Physics/PhysicsWorld.h"

namespace {

using Autoplay::Perception;
using Autoplay::Threat;
using Engine::Vec3;

constexpr float kSeen = Perception::kSeenDanger;
constexpr float kCaught = Perception::kCaughtDanger;

// A monster at the origin looking along +z with the shipped cone: 12 m range, 60 degrees
// across, caught within 5 m in the cone or 2.5 m all round.
Threat Monster() {
  Threat t;
  t.Eyes = {0.0f, 1.2f, 0.0f};
  t.Forward = {0.0f, 0.0f, 1.0f};
  return t;
}

// The angle is measured from +z towards +x, the way Monster() looks, so 0 degrees is straight
// ahead and 180 is behind. The point lies on the floor, 1.2 m below the eyes.
Vec3 At(float degreesFromForward, float metres) {
  const float a = glm::radians(degreesFromForward);
  return {std::sin(a) * metres, 0.0f, std::cos(a) * metres};
}

// The bands of a danger score from harmless to worst. Beside is a score above zero that stays
// below the seen threshold.
enum class Expect { None, Beside, Seen, Caught };

// Tested from the highest threshold down, because a caught score also passes the seen one. A NaN
// score fails every comparison and would come out as None.
Expect Classify(float danger) {
  if (danger >= kCaught) return Expect::Caught;
  if (danger >= kSeen) return Expect::Seen;
  return danger > 0.0f ? Expect::Beside : Expect::None;
}

const char* Name(Expect e) {
  switch (e) {
    case Expect::None:
      return "none";
    case Expect::Beside:
      return "beside";
    case Expect::Seen:
      return "seen";
    case Expect::Caught:
      return "caught";
  }
  // Reached only by a value outside the enumerators; it gives the function a result on every path.
  return "?";
}

TEST(Perception, ACarefulPlayerJudgesAConeWiderLongerAndLaterThanDrawn) {
  Engine::Scene scene;
  Perception perception(scene);
  Threat asleep = Monster();
  asleep.Awake = false;
  Threat chasing = Monster();
  chasing.Chasing = true;
  Threat walking = Monster();
  // At 5 m/s, 0.6 s carries this monster 3 m along +z, so a point 16 m ahead is judged as if it
  // were 13 m away. That is inside the range margin, which takes in 13.5 m but not 14.5 m. With no
  // time ahead the same point is out of reach.
  walking.Velocity = {0.0f, 0.0f, 5.0f};
  struct Case {
    const char* What;
    Threat threat;
    Vec3 Point;
    float SecondsAhead;
    Expect Expected;
  } cases[] = {
      {"ahead within the catch distance and its margin", Monster(), At(0, 7.0f), 0, Expect::Caught},
      {"ahead past the catch distance", Monster(), At(0, 10.0f), 0, Expect::Seen},
      {"just past the drawn range, inside the margin", Monster(), At(0, 13.5f), 0, Expect::Seen},
      {"past range and margin", Monster(), At(0, 14.5f), 0, Expect::None},
      {"behind, within the all-round near zone", Monster(), At(180, 3.5f), 0, Expect::Caught},
      {"behind, one turn from the cone", Monster(), At(180, 8.0f), 0, Expect::Beside},
      {"behind and well away", Monster(), At(180, 12.0f), 0, Expect::None},
      {"outside the drawn 30 degrees, inside the margin", Monster(), At(40, 10.0f), 0,
       Expect::Seen},
      {"outside the margin now", Monster(), At(50, 10.0f), 0, Expect::None},
      {"the cone may have turned by the time the player is there", Monster(), At(50, 10.0f), 0.1f,
       Expect::Seen},
      {"turning is carried at most 0.6 s ahead", Monster(), At(120, 10.0f), 60.0f, Expect::None},
      {"a walking monster is judged where it will be", walking, At(0, 16.0f), 0.6f, Expect::Seen},
      {"still where it is now", walking, At(0, 16.0f), 0.0f, Expect::None},
      {"asleep it sees nothing", asleep, At(0, 10.0f), 0, Expect::None},
      {"asleep it still catches", asleep, At(0, 6.0f), 0, Expect::Caught},
      {"a chasing monster reaches further", chasing, At(0, 15.0f), 0, Expect::Seen},
      {"and catches further", chasing, At(0, 9.0f), 0, Expect::Caught},
      {"a point that is not a number is out of reach", Monster(),
       Vec3{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f}, 0, Expect::None},
  };
  for (const Case& c : cases) {
    // The new list replaces the last one, so each row is scored against its own monster alone.
    perception.SetThreats({c.threat});
    const float danger = perception.Danger(c.Point, c.SecondsAhead);
    EXPECT_EQ(Classify(danger), c.Expected)
        << c.What << ": " << danger << " is " << Name(Classify(danger)) << ", not "
        << Name(c.Expected);
  }
}

TEST(Perception, NearerInTheConeIsWorseAndTwoMonstersAddUp) {
  Engine::Scene scene;
  Perception perception(scene);
  perception.SetThreats({Monster()});
  const float far = perception.Danger(At(0, 12.0f), 0.0f);
  const float near = perception.Danger(At(0, 9.0f), 0.0f);
  EXPECT_GT(near, far);
  // Keeps the comparison within the cone's seen band: 9 m ahead is past the catch distance and its
  // margin, so the rise comes from nearness and not from a catch.
  EXPECT_LT(near, kCaught);
  Threat other = Monster();
  // Stands 20 m ahead of the first monster and looks back at it, so the point at 10 m is equally
  // far from both and in the middle of both cones.
  other.Eyes = {0.0f, 1.2f, 20.0f};
  other.Forward = {0.0f, 0.0f, -1.0f};
  perception.SetThreats({Monster(), other});
  // Midway between two monsters that face each other.
  perception.SetThreats({other});
  const float fromOther = perception.Danger(At(0, 10.0f), 0.0f);
  perception.SetThreats({Monster()});
  const float fromFirst = perception.Danger(At(0, 10.0f), 0.0f);
  perception.SetThreats({Monster(), other});
  EXPECT_FLOAT_EQ(perception.Danger(At(0, 10.0f), 0.0f), fromFirst + fromOther);
}

TEST(Perception, AWallOnTheCutLayersHidesThePlayerExceptRightBehindIt) {
  Engine::Scene scene;
  scene.System<Engine::PhysicsWorld>();
  constexpr int kWalls = 3;
  Engine::GameObject& wall = scene.CreateObject("wall");
  wall.SetLayer(kWalls);
  // The box is 0.2 m thick and centred at z 1.5, so it fills z 1.4 to 1.6. It reaches from the
  // floor to 2 m, above the eyes at 1.2 m, and blocks the straight view ahead. Of the points
  // tested, 10 m and 2.5 m lie behind it and 1 m lies in front.
  wall.GetTransform().SetPosition({0.0f, 1.0f, 1.5f});
  wall.AddComponent<Engine::BoxCollider>().SetSize({6.0f, 2.0f, 0.2f});
  scene.Frame(1.0 / 60.0);

  Perception perception(scene);
  Threat blind = Monster();
  blind.Obstacles = Engine::LayerSet::Of(kWalls);
  Threat seesThrough = Monster();
  // Its sight stops only at the layer after the wall's, so the same box doesn't hide the player
  // from it.
  seesThrough.Obstacles = Engine::LayerSet::Of(kWalls + 1);
  perception.SetThreats({seesThrough});
  EXPECT_GE(perception.Danger(At(0, 10.0f), 0.0f), kSeen) << "a wall it does not stop at";
  perception.SetThreats({blind});
  EXPECT_EQ(perception.Danger(At(0, 10.0f), 0.0f), 0.0f) << "behind the wall";
  // So near that the monster may step round the wall's end: a little danger, not a catch.
  const float nearBehind = perception.Danger(At(0, 2.5f), 0.0f);
  // 2.5 m is 0.9 m past the wall's far face. Without a wall that distance would be a catch, so the
  // score has to drop below seen yet stay above zero.
  EXPECT_GT(nearBehind, 0.0f);
  EXPECT_LT(nearBehind, kSeen);
  EXPECT_GE(perception.Danger(At(0, 1.0f), 0.0f), kCaught) << "on the monster's side of the wall";
}

}  // namespace
