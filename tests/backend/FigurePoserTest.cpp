/*
 * Checks how a figure's motion, time and attack weight become a set of placed body parts. Each
 * test poses a figure into a fresh draw list and compares only the positions of its parts, so a
 * part that turns in place without moving goes unnoticed. Comparing two poses index by index
 * relies on the parts being added in the same order each time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "backend/FigurePoser.h"

namespace {

using Backend::DrawList;
using Backend::FigurePose;
using Backend::FigurePoser;
using Engine::FigureModel;
using Engine::FigureMotion;

// Positions of every part, to compare two poses.
std::vector<Engine::Vec3> Parts(FigureModel kind, FigurePose pose,
                                const Engine::Mat4& root = Engine::Mat4(1.0f)) {
  DrawList list;
  FigurePoser::Pose(kind, pose, root, {1, 0, 0, 1}, list);
  std::vector<Engine::Vec3> out;
  for (const auto& m : list.Meshes()) out.emplace_back(m.Model[3]);
  return out;
}

TEST(FigurePoser, EveryMotionGivesAFiniteBodyAboveTheFeet) {
  for (FigureModel kind : {FigureModel::Stickman, FigureModel::Monster}) {
    // Walks the motions by number from 0 up to Attack, so a motion placed after Attack in the enum
    // would not be tested.
    for (int a = 0; a <= static_cast<int>(FigureMotion::Attack); ++a) {
      for (float t : {0.0f, 0.37f, 2.9f, std::numeric_limits<float>::quiet_NaN()}) {
        const auto parts = Parts(kind, {static_cast<FigureMotion>(a), t, 0.0f, 0.0f});
        // Stops the test on a missing or nearly empty body, for which the checks in the loop below
        // would pass without testing much.
        ASSERT_GE(parts.size(), 10u);
        for (const auto& p : parts) {
          EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
          EXPECT_GT(p.y, -0.2f) << "action " << a << " t " << t;
          EXPECT_LT(p.y, FigurePoser::Height(kind) + 0.6f) << "action " << a << " t " << t;
        }
      }
    }
  }
}

TEST(FigurePoser, RunningMovesTheLimbsOverACycle) {
  // Run repeats after 1.0 of time: 0.25 and 1.25 must give the same pose, while 0.75, half a cycle
  // on, must differ.
  const auto a = Parts(FigureModel::Stickman, {FigureMotion::Run, 0.25f, 0.0f, 0.0f});
  const auto b = Parts(FigureModel::Stickman, {FigureMotion::Run, 0.75f, 0.0f, 0.0f});
  const auto lap = Parts(FigureModel::Stickman, {FigureMotion::Run, 1.25f, 0.0f, 0.0f});
  ASSERT_EQ(a.size(), b.size());
  float moved = 0.0f;
  for (size_t i = 0; i < a.size(); ++i) moved += glm::length(a[i] - b[i]);
  // The sum over all the parts, not the movement of one limb.
  EXPECT_GT(moved, 0.5f);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(glm::length(a[i] - lap[i]), 0.0f, 1e-4f);
}

TEST(FigurePoser, AttackLayerWeightBlendsTheArmsIn) {
  // Only the third value, the weight of the attack layer, changes between the three poses: 0, 0.5
  // and 1. Motion and both times stay fixed, so each difference comes from the blend.
  const auto walk = Parts(FigureModel::Monster, {FigureMotion::Walk, 0.3f, 0.0f, 0.5f});
  const auto half = Parts(FigureModel::Monster, {FigureMotion::Walk, 0.3f, 0.5f, 0.5f});
  const auto full = Parts(FigureModel::Monster, {FigureMotion::Walk, 0.3f, 1.0f, 0.5f});
  float toHalf = 0.0f, toFull = 0.0f;
  for (size_t i = 0; i < walk.size(); ++i) {
    toHalf += glm::length(walk[i] - half[i]);
    toFull += glm::length(walk[i] - full[i]);
  }
  EXPECT_GT(toHalf, 0.05f);
  EXPECT_GT(toFull, toHalf);
}

TEST(FigurePoser, PartsFollowTheRootMatrix) {
  Engine::Mat4 root(1.0f);
  root[3] = Engine::Vec4(10.0f, 0.0f, -4.0f, 1.0f);
  const auto here = Parts(FigureModel::Stickman, {});
  const auto there = Parts(FigureModel::Stickman, {}, root);
  // Moving the root must shift each part by exactly the same offset, leaving the pose itself
  // unchanged.
  for (size_t i = 0; i < here.size(); ++i)
    EXPECT_NEAR(glm::length(there[i] - here[i] - Engine::Vec3(10.0f, 0.0f, -4.0f)), 0.0f, 1e-4f);
}

}  // namespace
