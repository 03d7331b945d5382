#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AllocationCounter.h"
#include "app/GameSession.h"
#include "autoplay/Autopilot.h"
#include "content/ContentLoader.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Jobs/Jobs.h"
#include "game/Participants/AiMovement.h"
#include "game/Participants/Monsters/MonsterMovement.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
// The level is laid out on the first frame and its pools and lists reach their working sizes
// in the first seconds; after that a frame of play makes no heap allocation.
constexpr int kWarmFrames = 600;
constexpr int kCountedFrames = 600;

struct Case {
  int Level;
  int Workers;
};

class WholeLevelAllocation : public testing::TestWithParam<Case> {
 protected:
  void TearDown() override { Engine::Jobs::SetWorkerCount(0); }
};

// The autopilot plays the shipped level: the start screen, monsters hunting, crystals picked
// up, stacked, dropped and flying, paying. The counter sees the main thread, where the frame's
// own work runs; workers run the jobs it hands out.
TEST_P(WholeLevelAllocation, SteadyFramesOfAShippedLevelMakeNoAllocation) {
  Engine::Log::SetConsoleMinimumLevel(Engine::LogLevel::Error);
  Engine::Jobs::SetWorkerCount(GetParam().Workers);
  App::AppOptions options;
  options.ContentRoot = Content::ContentLoader::DefaultRoot();
  options.Level = GetParam().Level;
  options.Seed = 1;
  auto session = App::GameSession::Create(options);
  ASSERT_NE(session, nullptr);
  // Made after the session and gone before it: it holds subscriptions to the scene's events.
  auto autopilot = std::make_unique<Autoplay::Autopilot>(session->GetScene());
  Engine::Scene& scene = session->GetScene();
  auto frame = [&] {
    autopilot->Step(session->Objects());
    scene.Frame(kFrameSeconds);
  };
  for (int f = 0; f < kWarmFrames; ++f) frame();

  size_t allocations = 0;
  {
    EngineTest::AllocationCounter counter;
    for (int f = 0; f < kCountedFrames; ++f) frame();
    allocations = counter.Count();
  }
  EXPECT_EQ(allocations, 0u);
  autopilot.reset();
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, WholeLevelAllocation,
                         testing::Values(Case{10, 1}, Case{10, 4}, Case{30, 1}),
                         [](const testing::TestParamInfo<Case>& param) {
                           return "Level" + std::to_string(param.param.Level) + "Workers" +
                                  std::to_string(param.param.Workers);
                         });

}  // namespace
