#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "RandomMaze.h"
#include "engine/Core/Log.h"
#include "engine/Jobs/Jobs.h"
#include "engine/Math/HotLoop.h"
#include "engine/Physics/PhysicsWorld.h"
#include "engine/Physics/RaycastCommand.h"

namespace {

using Engine::LayerSet;
using Engine::QueryTriggers;
using Engine::RaycastCommand;
using Engine::RaycastHit;
using Engine::Vec3;
using PhysicsTest::PhysicsScene;

// A monster's view: 180 rays of 12 m over 60 degrees, 900 of 2.5 m around the rest.
void AddFan(std::vector<RaycastCommand>& out, Vec3 origin, float heading, LayerSet layers,
            QueryTriggers triggers = QueryTriggers::Collide) {
  const float start = heading - 30.0f;
  for (int i = 0; i < 1080; ++i) {
    const bool forward = i < 180;
    const float deg = forward ? start + 60.0f * float(i) / 180.0f
                              : start + 60.0f + 300.0f * float(i - 180) / 900.0f;
    const float rad = glm::radians(deg);
    out.emplace_back(origin, Vec3(std::sin(rad), 0.0f, std::cos(rad)), forward ? 12.0f : 2.5f,
                     layers, triggers);
  }
}

void ExpectSameAsSingle(PhysicsScene& s, const std::vector<RaycastCommand>& cmds,
                        const std::vector<RaycastHit>& results) {
  ASSERT_EQ(cmds.size(), results.size());
  int hits = 0;
  for (size_t i = 0; i < cmds.size(); ++i) {
    RaycastHit single;
    s.World.Raycast(cmds[i].Origin, cmds[i].Direction, cmds[i].Distance, single, cmds[i].LayerMask,
                    cmds[i].Triggers);
    const RaycastHit& r = results[i];
    // Bit for bit, not just close.
    ASSERT_EQ(r.Collider, single.Collider) << "command " << i;
    ASSERT_EQ(r.Distance, single.Distance) << "command " << i;
    ASSERT_EQ(r.Point, single.Point) << "command " << i;
    ASSERT_EQ(r.Normal, single.Normal) << "command " << i;
    hits += r.Hit();
  }
  EXPECT_GT(hits, int(cmds.size()) / 10);
}

std::vector<RaycastCommand> MixedCommands(uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto range = [&](float a, float b) { return a + (b - a) * unit(rng); };
  std::vector<RaycastCommand> cmds;
  const float inf = std::numeric_limits<float>::infinity();
  for (int f = 0; f < 6; ++f)
    AddFan(cmds, {range(0, 40), range(0.3f, 2.2f), range(0, 40)}, range(0, 360),
           f % 2 ? LayerSet::All() : LayerSet{0, 1},
           f % 3 ? QueryTriggers::Collide : QueryTriggers::Ignore);
  // A fan standing on top of a wall, one with vertical and broken rays in it, and one unbounded.
  const Vec3 onWall(2.0f, 2.6f, 0.0f);
  for (int i = 0; i < 64; ++i) {
    const float a = float(i) * 0.1f;
    Vec3 dir(std::sin(a), (i % 8 == 0) ? -1.0f : -0.2f, std::cos(a));
    if (i % 16 == 3) dir = Vec3(0, -1, 0);
    if (i % 16 == 5) dir = Vec3(0, 0, 0);
    if (i % 16 == 7) dir = Vec3(std::numeric_limits<float>::quiet_NaN(), 0, 1);
    cmds.emplace_back(onWall, dir, 30.0f, LayerSet::All());
  }
  for (int i = 0; i < 64; ++i)
    cmds.emplace_back(Vec3(20, 1, 20), Vec3(std::sin(float(i)), 0.1f, std::cos(float(i))), inf,
                      LayerSet::All());
  // Loose single rays between the fans.
  for (int i = 0; i < 100; ++i)
    cmds.emplace_back(Vec3(range(0, 40), range(0.2f, 2.5f), range(0, 40)),
                      Vec3(range(-1, 1), range(-0.3f, 0.3f), range(-1, 1)), range(0.5f, 20),
                      LayerSet::All());
  return cmds;
}

TEST(RaycastBatch, GivesExactlyWhatSingleRaycastsGive) {
  for (uint32_t seed : {11u, 12u, 13u}) {
    PhysicsScene s;
    PhysicsTest::BuildRandomMaze(s, seed);
    const auto cmds = MixedCommands(seed);
    std::vector<RaycastHit> results(cmds.size());
    s.World.RaycastBatch(cmds, results);
    ExpectSameAsSingle(s, cmds, results);
  }
}

// A maze of upright quarter-turned walls only, the view fields' usual world: fans there are cast
// wall by wall over the rays. Origins on wall faces and grid lines and headings along the axes
// give rays that run exactly in a face plane; walls that overlap or touch give ties in distance.
// The fans come as laid out by angle (clockwise seen from above), the other way round, in no
// order at all (which takes the ray-by-ray path) and one ray short of a group of four.
enum class FanOrder { AsLaidOut, Reversed, Shuffled, OddCount };

class AlignedWallFans : public ::testing::TestWithParam<FanOrder> {};

TEST_P(AlignedWallFans, GiveExactlyWhatSingleRaycastsGive) {
  for (uint32_t seed : {21u, 22u}) {
    PhysicsScene s;
    PhysicsTest::MazeOptions o;
    o.WallChance = 0.7f;
    o.Slanted = o.Spheres = o.Capsules = 0;
    PhysicsTest::BuildRandomMaze(s, seed, o);
    s.Box("twin", {2.0f, 1.25f, 4.0f}, {4.3f, 2.5f, 0.3f});  // same place as a lattice wall
    s.Box("touching", {2.0f, 1.25f, 4.3f}, {4.3f, 2.5f, 0.3f});
    s.Step();
    std::vector<RaycastCommand> cmds;
    const LayerSet all = LayerSet::All();
    for (const auto& [origin, heading] : std::vector<std::pair<Vec3, float>>{
             {{2.0f, 1.0f, 2.0f}, 0.0f},
             {{8.0f, 0.5f, 6.0f}, 90.0f},
             {{4.15f, 1.0f, 6.0f}, 180.0f},  // on a wall's face plane
             {{6.0f, 1.0f, 3.85f}, 270.0f},
             {{12.0f, 2.0f, 12.0f}, 45.0f},  // on a lattice corner
             {{17.3f, 0.3f, 21.9f}, 123.4f},
             {{30.1f, 1.7f, 9.6f}, 301.0f}}) {
      std::vector<RaycastCommand> fan;
      AddFan(fan, origin, heading, all);
      switch (GetParam()) {
        case FanOrder::AsLaidOut:
          break;
        case FanOrder::Reversed:
          std::reverse(fan.begin(), fan.end());
          break;
        case FanOrder::Shuffled:
          std::shuffle(fan.begin(), fan.end(), std::mt19937(seed));
          break;
        case FanOrder::OddCount:
          fan.erase(fan.begin() + 177, fan.begin() + 180);  // 177 long rays, 897 short
          break;
      }
      cmds.insert(cmds.end(), fan.begin(), fan.end());
    }
    std::vector<RaycastHit> results(cmds.size());
    s.World.RaycastBatch(cmds, results);
    ExpectSameAsSingle(s, cmds, results);
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, AlignedWallFans,
                         ::testing::Values(FanOrder::AsLaidOut, FanOrder::Reversed,
                                           FanOrder::Shuffled, FanOrder::OddCount));

// Bodies move every step and are met by every fan whatever its angles, but only on the layers
// and with the trigger rule the fan asks for.
TEST(RaycastBatch, FansMeetTheMovingBodiesOnTheirLayersOnly) {
  PhysicsScene s;
  s.Box("wall", {0.0f, 1.0f, 4.0f}, {8.0f, 2.0f, 0.3f});
  Engine::SphereCollider& seen = s.Mover("seen", {1.5f, 1.0f, 1.5f}, 0.4f, false, 1);
  s.Mover("other layer", {-1.5f, 1.0f, 1.5f}, 0.4f, false, 2);
  s.Mover("trigger", {0.0f, 1.0f, -1.5f}, 0.4f, true, 1);
  s.Step();
  std::vector<RaycastCommand> cmds;
  for (const Vec3 origin : {Vec3(0.0f, 1.0f, 0.0f), Vec3(0.5f, 1.2f, 2.0f)})
    AddFan(cmds, origin, 30.0f, LayerSet{0, 1}, QueryTriggers::Ignore);
  std::vector<RaycastHit> results(cmds.size());
  s.World.RaycastBatch(cmds, results);
  ExpectSameAsSingle(s, cmds, results);
  EXPECT_TRUE(std::any_of(results.begin(), results.end(),
                          [&](const RaycastHit& h) { return h.Collider == &seen; }));
  EXPECT_TRUE(std::none_of(results.begin(), results.end(), [&](const RaycastHit& h) {
    return h.Collider && h.Collider != &seen && h.Collider->GetGameObject().Name() != "wall";
  }));
}

// One box seen from each of the eight sides and corners around it, and from just off a face:
// a dense full circle of flat rays grazes its outline from every direction.
TEST(RaycastBatch, FansSeeABoxsOutlineFromEverySide) {
  PhysicsScene s;
  s.Box("box", {0.0f, 1.0f, 0.0f}, {2.0f, 2.0f, 1.0f});
  s.Step();
  std::vector<RaycastCommand> cmds;
  for (const Vec3 origin : {Vec3(3, 1, 0), Vec3(3, 1, 2), Vec3(0, 1, 2), Vec3(-3, 1, 2),
                            Vec3(-3, 1, 0), Vec3(-3, 1, -2), Vec3(0, 1, -2), Vec3(3, 1, -2),
                            Vec3(1.0015f, 1, 0.2f), Vec3(0.3f, 1, -0.502f)})
    for (int i = 0; i < 2048; ++i) {
      const float a = 6.2831853f * float(i) / 2048.0f;
      cmds.emplace_back(origin, Vec3(std::sin(a), 0.0f, std::cos(a)), 6.0f, LayerSet::All());
    }
  std::vector<RaycastHit> results(cmds.size());
  s.World.RaycastBatch(cmds, results);
  ExpectSameAsSingle(s, cmds, results);
}

// Where the CPU has eight-wide vectors the fans use them; the four-wide path the other CPUs
// take must give the same bits.
TEST(RaycastBatch, FourWideAndEightWideFansAgree) {
  PhysicsScene s;
  PhysicsTest::MazeOptions o;
  o.Slanted = o.Spheres = o.Capsules = 0;
  PhysicsTest::BuildRandomMaze(s, 31u, o);
  std::vector<RaycastCommand> cmds;
  for (int f = 0; f < 5; ++f)
    AddFan(cmds, {3.0f + 5.3f * float(f), 1.0f, 6.1f}, 71.0f * float(f), LayerSet::All());
  cmds.resize(cmds.size() - 5);  // the last fan ends mid-group
  std::vector<RaycastHit> wide(cmds.size()), narrow(cmds.size());
  s.World.RaycastBatch(cmds, wide);
  Engine::HotLoop::AllowAvx2(false);
  s.World.RaycastBatch(cmds, narrow);
  Engine::HotLoop::AllowAvx2(true);
  ExpectSameAsSingle(s, cmds, narrow);
  ASSERT_EQ(std::memcmp(wide.data(), narrow.data(), wide.size() * sizeof(RaycastHit)), 0);
}

// A broken ray in a fan among aligned boxes keeps the fan off its shape-by-shape cast: its
// neighbours then go four at a time through their bins, which must still give the singles'
// bits on either CPU path.
TEST(RaycastBatch, FlatFansWithABrokenRayAgreeWithSingles) {
  PhysicsScene s;
  PhysicsTest::MazeOptions o;
  o.Slanted = o.Spheres = o.Capsules = 0;
  PhysicsTest::BuildRandomMaze(s, 17u, o);
  std::vector<RaycastCommand> cmds;
  for (int f = 0; f < 4; ++f)
    AddFan(cmds, {4.0f + 6.1f * float(f), 1.0f, 5.3f + 3.0f * float(f)}, 83.0f * float(f),
           LayerSet::All());
  for (size_t i = 7; i < cmds.size(); i += 540) cmds[i].Direction = Vec3(0.0f);
  for (bool avx2 : {true, false}) {
    Engine::HotLoop::AllowAvx2(avx2);
    std::vector<RaycastHit> results(cmds.size());
    s.World.RaycastBatch(cmds, results);
    Engine::HotLoop::AllowAvx2(true);
    ExpectSameAsSingle(s, cmds, results);
  }
}

// Where a ray ends as a view fan draws it from its command and hit: the hit point, or the end
// of the ray as given (its direction not normalised) when it hits nothing.
Vec3 DrawnEnd(const RaycastCommand& c, const RaycastHit& h) {
  return h.Normal == Vec3(0.0f) ? c.Origin + c.Direction * c.Distance : h.Point;
}

struct FlatEnds {
  std::vector<float> X, Y, Z;
  explicit FlatEnds(size_t n) : X(n, -7.0f), Y(n, -7.0f), Z(n, -7.0f) {}
};

bool CastFlat(const PhysicsScene& s, Vec3 origin, float distance, const std::vector<float>& dirX,
              const std::vector<float>& dirZ, FlatEnds& out) {
  return s.World.RaycastFlatFanEnds(origin, distance, LayerSet::All(), QueryTriggers::Collide, dirX,
                                    dirZ, out.X, out.Y, out.Z);
}

// Among square walls a flat fan's ends come straight from the world, bit for bit the ends the
// commands' hits give, on both the four- and eight-wide paths, with origins on a face plane and
// on a lattice corner; a fan level with the walls' tops is handed back (the general path takes
// it). The long fan's directions are not of unit length, which a miss's end must keep.
TEST(FlatFanEnds, AreTheCommandsHitPointsOrFullLengths) {
  PhysicsScene s;
  PhysicsTest::MazeOptions o;
  o.WallChance = 0.7f;
  o.Slanted = o.Spheres = o.Capsules = 0;
  PhysicsTest::BuildRandomMaze(s, 21u, o);
  s.Box("twin", {2.0f, 1.25f, 4.0f}, {4.3f, 2.5f, 0.3f});
  s.Box("touching", {2.0f, 1.25f, 4.3f}, {4.3f, 2.5f, 0.3f});
  s.Step();
  int answered = 0, handedBack = 0;
  for (const auto& [origin, heading] : std::vector<std::pair<Vec3, float>>{
           {{2.0f, 1.0f, 2.0f}, 0.0f},
           {{8.0f, 0.5f, 6.0f}, 90.0f},
           {{4.15f, 1.0f, 6.0f}, 180.0f},  // on a wall's face plane
           {{12.0f, 2.0f, 12.0f}, 45.0f},  // on a lattice corner
           {{14.0f, 2.5f, 10.0f}, 10.0f},  // level with the walls' tops
           {{17.3f, 0.3f, 21.9f}, 123.4f},
           {{30.1f, 1.7f, 9.6f}, 301.0f}}) {
    std::vector<RaycastCommand> fan;
    AddFan(fan, origin, heading, LayerSet::All());
    fan.erase(fan.begin() + 177, fan.begin() + 180);  // runs that end mid-group
    for (size_t i = 0; i < 177; ++i) fan[i].Direction *= 0.75f;
    std::vector<RaycastHit> hits(fan.size());
    s.World.RaycastBatch(fan, hits);
    for (const auto& [first, count] : {std::pair<size_t, size_t>{0, 177}, {177, 900}}) {
      std::vector<float> dirX, dirZ;
      for (size_t i = first; i < first + count; ++i) {
        dirX.push_back(fan[i].Direction.x);
        dirZ.push_back(fan[i].Direction.z);
      }
      FlatEnds wide(count), narrow(count);
      const bool wideAnswered = CastFlat(s, origin, fan[first].Distance, dirX, dirZ, wide);
      Engine::HotLoop::AllowAvx2(false);
      const bool narrowAnswered = CastFlat(s, origin, fan[first].Distance, dirX, dirZ, narrow);
      Engine::HotLoop::AllowAvx2(true);
      ASSERT_EQ(wideAnswered, narrowAnswered);
      if (!wideAnswered) {
        ++handedBack;
        continue;
      }
      ++answered;
      for (size_t k = 0; k < count; ++k) {
        const Vec3 expected = DrawnEnd(fan[first + k], hits[first + k]);
        for (const FlatEnds* e : {&wide, &narrow}) {
          const Vec3 got(e->X[k], e->Y[k], e->Z[k]);
          ASSERT_EQ(std::memcmp(&got, &expected, sizeof(Vec3)), 0)
              << "origin " << origin.x << "," << origin.z << " ray " << first + k;
        }
      }
    }
  }
  EXPECT_GE(answered, 8);
  EXPECT_GE(handedBack, 1);
}

// What the world does not answer this way it hands back untouched, for the commands to cast.
TEST(FlatFanEnds, HandsBackWhatItDoesNotAnswerAndWritesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* What;
    bool Sphere = false, Slanted = false;
    size_t Rays = 64;
    Vec3 Origin{0.0f, 1.0f, 0.0f};
    float Distance = 6.0f;
    int BrokenRay = -1;  // given a zero direction
    size_t EndsShort = 0;
  };
  const Case cases[] = {
      {.What = "a ball in reach", .Sphere = true},
      {.What = "a turned box in reach", .Slanted = true},
      {.What = "a ray of no length", .BrokenRay = 9},
      {.What = "too few rays for a fan", .Rays = 23},
      {.What = "an origin that is not a number", .Origin = {nan, 1.0f, 0.0f}},
      {.What = "a negative distance", .Distance = -1.0f},
      {.What = "ends shorter than the directions", .EndsShort = 1},
  };
  for (const Case& c : cases) {
    PhysicsScene s;
    s.Box("wall", {0.0f, 1.0f, 3.0f}, {4.0f, 2.0f, 0.5f});
    if (c.Sphere) s.Sphere("ball", {-2.0f, 1.0f, -2.0f}, 0.5f);
    if (c.Slanted) s.Box("turned", {2.0f, 1.0f, -2.0f}, {1.0f, 2.0f, 1.0f}, 30.0f);
    s.Step();
    std::vector<float> dirX, dirZ;
    for (size_t i = 0; i < c.Rays; ++i) {
      const float a = 6.2831853f * float(i) / float(c.Rays);
      dirX.push_back(int(i) == c.BrokenRay ? 0.0f : std::sin(a));
      dirZ.push_back(int(i) == c.BrokenRay ? 0.0f : std::cos(a));
    }
    FlatEnds out(c.Rays - c.EndsShort);
    EXPECT_FALSE(s.World.RaycastFlatFanEnds(c.Origin, c.Distance, LayerSet::All(),
                                            QueryTriggers::Collide, dirX, dirZ, out.X, out.Y,
                                            out.Z))
        << c.What;
    for (const std::vector<float>* v : {&out.X, &out.Y, &out.Z})
      EXPECT_TRUE(std::all_of(v->begin(), v->end(), [](float f) { return f == -7.0f; })) << c.What;
  }
}

TEST(RaycastBatch, RunsOnlyAsManyCommandsAsThereAreResults) {
  PhysicsScene s;
  s.Box("wall", {0, 1, 5}, {2, 2, 2});
  std::vector<RaycastCommand> cmds(3, RaycastCommand({0, 1, 0}, {0, 0, 1}, 10, LayerSet::All()));
  std::vector<RaycastHit> results(2);
  s.World.RaycastBatch(cmds, results);
  EXPECT_TRUE(results[0].Hit());
  EXPECT_TRUE(results[1].Hit());
  s.World.RaycastBatch(cmds, std::span<RaycastHit>());
}

class ScheduledBatch : public ::testing::TestWithParam<int> {};

TEST_P(ScheduledBatch, RunsAfterTheJobThatWritesItsCommands) {
  Engine::Jobs::SetWorkerCount(GetParam());
  PhysicsScene s;
  PhysicsTest::BuildRandomMaze(s, 21u);
  const auto source = MixedCommands(21u);
  std::vector<RaycastCommand> cmds(source.size());
  std::vector<RaycastHit> results(source.size());
  auto prepare =
      Engine::Jobs::ScheduleParallelFor(cmds.size(), 64, [&](size_t i) { cmds[i] = source[i]; });
  auto handle = RaycastCommand::ScheduleBatch(s.World, cmds, results, 32, prepare);
  handle.Complete();
  ExpectSameAsSingle(s, source, results);
  Engine::Jobs::SetWorkerCount(0);
}

INSTANTIATE_TEST_SUITE_P(Workers, ScheduledBatch, ::testing::Values(1, 2, 4));

}  // namespace
