/*
 * Moves one object along x, a step per move, and checks which positions its trail keeps. Points
 * can be lost to age or to the cap, while the head position follows the object even when nothing
 * is recorded. The fixture's scene and trail are shared by the helper and every test.
 */
#include <gtest/gtest.h>

#include "engine/Render/RenderRegistry.h"
#include "engine/Render/Trail.h"
#include "tests/engine/Core/TestScene.h"

namespace {

class TrailTest : public ::testing::Test {
 protected:
  EngineTest::TestScene _t;
  // Must stay declared after _t, because its initialiser creates the object in that scene.
  Engine::Trail& _trail = _t.Scene.CreateObject("crystal").AddComponent<Engine::Trail>();

  void MoveAndStep(float x) {
    _trail.GetTransform().SetPosition({x, 0, 0});
    _t.Step();
  }
};

TEST_F(TrailTest, RecordsMovesBeyondTheMinimumDistanceAndForgetsOldPoints) {
  _trail.SetTime(0.1f);
  _trail.SetMinVertexDistance(0.5f);
  MoveAndStep(0.0f);
  MoveAndStep(0.2f);  // too close to the last point
  MoveAndStep(1.0f);
  EXPECT_EQ(_trail.PointCount(), 2u);
  EXPECT_EQ(_trail.PointAt(1).Position.x, 1.0f);
  EXPECT_EQ(_trail.HeadPosition().x, 1.0f);
  // 0.2 s is past the 0.1 s lifetime, so both points expire though the object stands still.
  _t.StepSeconds(0.2);
  EXPECT_EQ(_trail.PointCount(), 0u);
}

TEST_F(TrailTest, DisabledRecordsNothingAndKeepsItsPointsUntilCleared) {
  MoveAndStep(0.0f);
  MoveAndStep(1.0f);
  _trail.SetEnabled(false);
  EXPECT_TRUE(_t.Scene.System<Engine::RenderRegistry>().Trails().empty());
  MoveAndStep(5.0f);
  EXPECT_EQ(_trail.PointCount(), 2u);
  _trail.Clear();
  _trail.SetEnabled(true);
  MoveAndStep(6.0f);
  ASSERT_EQ(_trail.PointCount(), 1u);
  EXPECT_EQ(_trail.PointAt(0).Position.x, 6.0f);
}

TEST_F(TrailTest, FullTrailDropsItsOldestPointAndNotEmittingRecordsNothingNew) {
  _trail.SetMaxPoints(3);
  _trail.SetTime(100.0f);
  // Moves to x = 0, 1, 2, 3, 4 with room for three points leave 2, 3, 4, oldest first.
  for (int i = 0; i < 5; ++i) MoveAndStep(float(i));
  ASSERT_EQ(_trail.PointCount(), 3u);
  EXPECT_EQ(_trail.PointAt(0).Position.x, 2.0f);
  EXPECT_EQ(_trail.PointAt(2).Position.x, 4.0f);
  _trail.SetEmitting(false);
  MoveAndStep(9.0f);
  EXPECT_EQ(_trail.PointAt(2).Position.x, 4.0f);
  EXPECT_EQ(_trail.HeadPosition().x, 9.0f);
}

}  // namespace
