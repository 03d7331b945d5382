/*
 * Exercises a scene's debug drawing system: the bounded history of frame times with its average
 * rate, and the labels and lines it gathers once switched on.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/Core/Scene.h"
#include "engine/Debug/DebugDraw.h"

namespace {

TEST(DebugDraw, KeepsTheLatestFramesOldestFirst) {
  Engine::Scene scene;
  auto& draw = scene.System<Engine::DebugDraw>();
  EXPECT_EQ(draw.AverageFps(), 0.0f);
  draw.RecordFrame(std::numeric_limits<float>::quiet_NaN());
  draw.RecordFrame(-1.0f);
  EXPECT_EQ(draw.FrameCount(), 0u) << "bad times are left out";
  const size_t n = Engine::DebugDraw::kFrameHistory;
  // Recording 0, 1, 2 up to n + 4 overfills the history by five, so the values 0 to 4 drop out.
  // Index 0 then reads 5, index n - 1 reads n + 4, and index n, one past the end, reads 0.
  for (size_t i = 0; i < n + 5; ++i) draw.RecordFrame(float(i));
  ASSERT_EQ(draw.FrameCount(), n);
  EXPECT_EQ(draw.FrameMilliseconds(0), 5.0f);
  EXPECT_EQ(draw.FrameMilliseconds(n - 1), float(n + 4));
  EXPECT_EQ(draw.FrameMilliseconds(n), 0.0f);
  Engine::Scene steady;
  auto& s = steady.System<Engine::DebugDraw>();
  for (int i = 0; i < 10; ++i) s.RecordFrame(20.0f);
  // 1000 ms / 20 ms per frame = 50 frames per second.
  EXPECT_FLOAT_EQ(s.AverageFps(), 50.0f);
}

TEST(DebugDraw, LabelsKeepTheirTextsAndSwitchingOffClears) {
  Engine::Scene scene;
  auto& draw = scene.System<Engine::DebugDraw>();
  EXPECT_FALSE(draw.Enabled()) << "off until asked for";
  draw.Toggle();
  draw.AddWorldLabel({1, 2, 3}, "Hunting", {1, 0, 0, 1});
  // An empty text added between two others must not shift the text that the next label gets back.
  draw.AddScreenLabel({10, 20}, "", {1, 1, 1, 1});
  draw.AddWorldLabel({0, 0, 0}, "cost 12", {1, 1, 1, 1});
  draw.AddLine({0, 0, 0}, {1, 0, 0}, {});
  ASSERT_EQ(draw.WorldLabels().size(), 2u);
  EXPECT_EQ(draw.TextOf(draw.WorldLabels()[0]), "Hunting");
  EXPECT_EQ(draw.TextOf(draw.WorldLabels()[1]), "cost 12");
  EXPECT_EQ(draw.TextOf(draw.ScreenLabels()[0]), "");
  draw.Toggle();
  EXPECT_TRUE(draw.Lines().empty());
  EXPECT_TRUE(draw.WorldLabels().empty());
}

}  // namespace
