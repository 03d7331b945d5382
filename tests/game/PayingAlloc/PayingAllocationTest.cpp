#include <gtest/gtest.h>

#include <stdexcept>

#include "AllocationCounter.h"
#include "content/ContentLoader.h"
#include "content/GameContent.h"
#include "engine/Math/MathUtil.h"
#include "engine/Render/Camera.h"
#include "engine/UI/Screen.h"
#include "game/General/ColorManager.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/Portals/Portal.h"
#include "tests/game/Paying/PayingLoop.h"

namespace {

// Pools exist so that play costs no creation: once the first seconds have grown every list to
// its working size, collecting, stacking, paying, dropping and the crystal field's replacements
// make no heap allocation.
TEST(PayingAllocation, ABusyMazeMakesNoAllocationAfterWarmUp) {
  PayingTest::PayingLoop loop;
  loop.Build();
  // Slots on the back are made, and first hold a crystal, the first time a back grows that deep.
  // A random walk of pick-ups and drops reaches a new deepest back now and then, so the warm-up
  // starts every racer with a back deeper than play reaches here.
  for (PayingTest::Racer* racer : loop.Racers) loop.S.Give(*racer, 40);
  for (int i = 0; i < 64 * 30; ++i) loop.Frame();
  const int paidBefore = loop.PaidTotal();

  size_t allocations = 0;
  {
    EngineTest::AllocationCounter counter;
    for (int i = 0; i < 64 * 20; ++i) loop.Frame();
    allocations = counter.Count();
  }
  EXPECT_EQ(allocations, 0u);
  // The window did real work: crystals were picked up and paid in it.
  EXPECT_GT(loop.PaidTotal(), paidBefore);
}

// The shipped portals' look runs every frame: their zone, dust, glow and sealed effects, the open
// effects of the portals forced open, and the cost labels kept over them as the camera moves.
TEST(PayingAllocation, ShippedPortalsAndTheirLabelsMakeNoAllocationPerFrame) {
  Content::ContentSet data;
  Content::ContentReport report;
  if (!Content::ContentLoader::Load(Content::ContentLoader::DefaultRoot(), data, report))
    throw std::runtime_error(report.Errors()[0].ToString());
  const Content::GameContent content(std::move(data));
  Engine::Scene scene;
  scene.System<Engine::Screen>().SetSize(720, 1280);
  scene.BeginConstruction();
  content.Crystals().BuildPoolManager(scene, content.Data().Pools);
  scene.CreateObject("Colors").AddComponent<General::ColorManager>().SetDatas(content.ColorDatas());
  Engine::GameObject& eye = scene.CreateObject("Camera");
  eye.GetTransform().SetPosition({0, 20, -20});
  eye.GetTransform().SetRotation(Engine::Math::FromEuler({45, 0, 0}));
  eye.AddComponent<Engine::Camera>();
  scene.EndConstruction();
  auto& maze =
      scene.Spawn<Mazes::Maze>(*content.MazeTemplates()[0], {0, 0, 0}, Engine::QuatIdentity());
  for (Mazes::Portals::Portal* portal : maze.Portals()) portal->SetCost(6);
  auto frame = [&] {
    eye.GetTransform().SetPosition(eye.GetTransform().Position() + Engine::Vec3{0.0f, 0.0f, 0.01f});
    scene.Frame(1.0 / 60.0);
  };
  for (int i = 0; i < 60; ++i) frame();
  // Two portals open, their open effects and build-up running; two stay closed with their labels.
  maze.Portals()[0]->ForceActivate();
  maze.Portals()[2]->ForceActivate();
  for (int i = 0; i < 60 * 4; ++i) frame();

  size_t allocations = 0;
  {
    EngineTest::AllocationCounter counter;
    for (int i = 0; i < 60 * 4; ++i) frame();
    allocations = counter.Count();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_TRUE(maze.Portals()[0]->IsOpen());
}

}  // namespace
