// Two shipped levels in one process, as in-process level runs and threaded balance batches hold
// them: each scene reaches only its own pools, colours, input, wandering generator and finish
// celebrations, so one level plays the same whether another runs beside it or not.
#include <gtest/gtest.h>

#include <thread>
#include <typeindex>
#include <vector>

#include "engine/Core/Log.h"
#include "engine/Input/Input.h"
#include "game/General/ColorManager.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Participants/AiMovement.h"
#include "game/Participants/Footprint.h"
#include "game/Participants/Monsters/Monster.h"
#include "game/Participants/Participant.h"
#include "game/Participants/ParticipantAnimator.h"
#include "game/Participants/Player/InputManager.h"
#include "game/Pooling/PoolManager.h"
#include "tests/support/ShippedScene.h"

namespace ParticipantTest {
namespace {

using General::ColorManager;
using Participants::Player::InputManager;
using Pooling::PoolManager;

struct Level : Testing::ShippedScene {
  Level(int level, const char* folderName) : ShippedScene(level, folderName) {
    Engine::Log::SetConsoleEnabled(false);
    Scene.Load();
    Step(3);
  }
  ~Level() { Engine::Log::SetConsoleEnabled(true); }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) Scene.Frame(1.0 / 60.0);
  }
  // Where every racer and monster stands, in scene order.
  std::vector<Engine::Vec3> Bodies() const {
    std::vector<Engine::Vec3> at;
    for (const Participants::Participant* p : O.Participants->Participants())
      at.push_back(p->GetTransform().Position());
    std::vector<Engine::GameObject*> roots;
    Scene.GetRootObjects(roots);
    std::vector<Participants::Monsters::Monster*> monsters;
    for (const Engine::GameObject* root : roots) root->GetComponentsInChildren(monsters);
    for (const auto* m : monsters) at.push_back(m->GetTransform().Position());
    return at;
  }
};

struct Touches {
  int Count = 0;
  void OnTouched(Engine::Vec2) { ++Count; }
};

TEST(SceneIsolation, EachSceneReachesOnlyItsOwnServices) {
  Level a(2, "shard-isolation-a");
  Level b(3, "shard-isolation-b");

  for (Level* l : {&a, &b}) {
    ASSERT_NE(PoolManager::Of(l->Scene), nullptr);
    EXPECT_EQ(&PoolManager::Of(l->Scene)->GetScene(), &l->Scene);
    EXPECT_EQ(ColorManager::Of(l->Scene), l->O.Colors);
    EXPECT_EQ(InputManager::Of(l->Scene), l->O.Input);
  }
  EXPECT_NE(ColorManager::Of(a.Scene), ColorManager::Of(b.Scene));

  // A clone taken from one scene's pool leaves the other's pool as it was.
  const std::type_index footprint(typeid(Participants::Footprint));
  Pooling::Pool* poolA = PoolManager::Of(a.Scene)->FindPool(footprint);
  Pooling::Pool* poolB = PoolManager::Of(b.Scene)->FindPool(footprint);
  ASSERT_TRUE(poolA && poolB);
  const size_t idleA = poolA->IdleCount(), idleB = poolB->IdleCount();
  PoolManager::Of(a.Scene)->Take<Participants::Footprint>();
  EXPECT_EQ(poolA->IdleCount(), idleA - 1);
  EXPECT_EQ(poolB->IdleCount(), idleB);

  // A press in one scene is heard by its input manager alone.
  Touches heardA, heardB;
  a.O.Input->Touched.Subscribe(&heardA, &Touches::OnTouched);
  b.O.Input->Touched.Subscribe(&heardB, &Touches::OnTouched);
  a.Scene.System<Engine::Input>().SetPointer(true, {540, 700});
  a.Step(1);
  b.Step(1);
  EXPECT_EQ(heardA.Count, 1);
  EXPECT_EQ(heardB.Count, 0);
  a.O.Input->Touched.Unsubscribe(&heardA, &Touches::OnTouched);
  b.O.Input->Touched.Unsubscribe(&heardB, &Touches::OnTouched);

  // Draws from one scene's wandering generator do not move the other's sequence on.
  Engine::SystemRandom expected = b.Scene.System<Participants::WanderRandom>().Generator();
  for (int i = 0; i < 16; ++i) a.Scene.System<Participants::WanderRandom>().Generator().Next();
  EXPECT_EQ(b.Scene.System<Participants::WanderRandom>().Generator().Next(), expected.Next());

  // A celebration taken in one scene is still free in the other.
  ASSERT_TRUE(a.Scene.System<Participants::FinishCelebrations>().Take(a.Scene.GetRandom()));
  EXPECT_EQ(a.Scene.System<Participants::FinishCelebrations>().Free().size(), 3u);
  EXPECT_EQ(b.Scene.System<Participants::FinishCelebrations>().Free().size(), 4u);

  // One scene's colours going leaves the other's in place.
  a.Scene.Destroy(a.O.Colors->GetGameObject());
  a.Step(1);
  EXPECT_EQ(ColorManager::Of(a.Scene), nullptr);
  EXPECT_EQ(ColorManager::Of(b.Scene), b.O.Colors);
}

// The wanderers of a level draw only from their own scene, so frames of another level run in
// between change nothing of where its bodies go.
TEST(SceneIsolation, ALevelPlaysTheSameWithAnotherBesideIt) {
  constexpr int kFrames = 360;
  std::vector<Engine::Vec3> alone;
  {
    Level solo(3, "shard-isolation-solo");
    solo.O.Level->Begin();
    solo.Step(kFrames);
    alone = solo.Bodies();
  }
  Level other(2, "shard-isolation-other");
  Level twin(3, "shard-isolation-twin");
  other.O.Level->Begin();
  twin.O.Level->Begin();
  for (int i = 0; i < kFrames; ++i) {
    other.Step(1);
    twin.Step(1);
  }
  const std::vector<Engine::Vec3> beside = twin.Bodies();
  const std::vector<Engine::Vec3> start = Level(3, "shard-isolation-start").Bodies();
  ASSERT_EQ(beside.size(), alone.size());
  ASSERT_EQ(start.size(), alone.size());
  bool moved = false;
  for (size_t i = 0; i < alone.size(); ++i) {
    EXPECT_EQ(beside[i], alone[i]) << "body " << i;
    moved |= alone[i] != start[i];
  }
  EXPECT_TRUE(moved) << "nothing moved, so the run shows nothing";
}

// As a threaded balance batch runs them: two levels, each played on a thread of its own at the
// same time, end where each ends when played alone.
TEST(SceneIsolation, LevelsOnTwoThreadsPlayAsEachAlone) {
  constexpr int kFrames = 240;
  const auto play = [](int level, const char* folder) {
    Level l(level, folder);
    l.O.Level->Begin();
    l.Step(kFrames);
    return l.Bodies();
  };
  const std::vector<Engine::Vec3> alone2 = play(2, "shard-isolation-solo2");
  const std::vector<Engine::Vec3> alone3 = play(3, "shard-isolation-solo3");
  std::vector<Engine::Vec3> threaded2, threaded3;
  std::thread other([&] { threaded2 = play(2, "shard-isolation-thread2"); });
  threaded3 = play(3, "shard-isolation-thread3");
  other.join();
  EXPECT_EQ(threaded2, alone2);
  EXPECT_EQ(threaded3, alone3);
}

}  // namespace
}  // namespace ParticipantTest
