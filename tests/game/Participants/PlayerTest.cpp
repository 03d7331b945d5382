#include <gtest/gtest.h>

#include <cmath>

#include "content/GameScene.h"
#include "engine/Animation/Animator.h"
#include "engine/Math/MathUtil.h"
#include "game/Participants/Player/PlayerMovement.h"
#include "tests/game/Participants/ParticipantFixture.h"

namespace {

using Participants::Player::Player;
using Participants::Player::PlayerMovement;

class Steering : public ParticipantTest::FlatFloor {
 protected:
  void SetUp() override {
    FlatFloor::SetUp();
    Content::GameScene::SetLayerMatrix(_scene);
  }
  // Presses at the screen's centre and holds the finger `offset` pixels away for `frames`
  // frames; returns how far the player went per frame in the last one.
  Engine::Vec3 Drag(Player& p, Engine::Vec2 offset, int frames) {
    const Engine::Vec2 centre{360, 640};
    Pointer(true, centre);
    Step();
    Engine::Vec3 before = p.GetTransform().Position();
    Engine::Vec3 step{0.0f};
    for (int i = 0; i < frames; ++i) {
      Pointer(true, centre + offset);
      Step();
      step = p.GetTransform().Position() - before;
      before = p.GetTransform().Position();
    }
    return step;
  }
  void Lift() {
    Pointer(false, {360, 640});
    Step();
  }
};

TEST_F(Steering, DirectionAndSpeedPerFrame) {
  struct Case {
    const char* Name;
    Engine::Vec2 Offset;
    Engine::Vec3 Step;
  };
  const Case cases[] = {
      {"up the screen is world +z", {0, 200}, {0, 0, 0.2f}},
      {"right is world +x", {200, 0}, {0.2f, 0, 0}},
      {"a long drag is as fast as a short one", {0, -400}, {0, 0, -0.2f}},
      {"just past the threshold is full speed", {-12, 0}, {-0.2f, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Player& player = SpawnPlayer();
    Step();
    const Engine::Vec3 step = Drag(player, c.Offset, 5);
    EXPECT_NEAR(step.x, c.Step.x, 1e-3f);
    EXPECT_NEAR(step.z, c.Step.z, 1e-3f);
    Lift();
    _scene.Destroy(player.GetGameObject());
    Step();
  }
}

TEST_F(Steering, TurnsATenthOfTheRemainingAnglePerFrame) {
  Player& player = SpawnPlayer();
  Step();
  ASSERT_LT(Engine::Math::Angle(player.GetTransform().Forward(), {0, 0, 1}), 1e-3f);
  Drag(player, {200, 0}, 1);
  EXPECT_NEAR(Engine::Math::Angle(player.GetTransform().Forward(), {0, 0, 1}), 9.0f, 0.05f);
  Drag(player, {200, 0}, 1);
  EXPECT_NEAR(Engine::Math::Angle(player.GetTransform().Forward(), {0, 0, 1}), 17.1f, 0.05f);
}

TEST_F(Steering, RunningFlagFollowsDragAndRelease) {
  Player& player = SpawnPlayer();
  Step();
  auto* animator = player.GetComponent<Engine::Animator>();
  Drag(player, {0, 100}, 2);
  EXPECT_TRUE(animator->GetBool("IsMoving"));
  const Engine::Vec3 at = player.GetTransform().Position();
  Lift();
  EXPECT_FALSE(animator->GetBool("IsMoving"));
  Step(5);
  EXPECT_EQ(player.GetTransform().Position(), at);
}

TEST_F(Steering, NoSteeringWhileDeadAndNoneAfterTheFinish) {
  Player& player = SpawnPlayer();
  Step();
  player.Die();
  ASSERT_TRUE(player.IsDead());
  const Engine::Vec3 at = player.GetTransform().Position();
  // This press is made while dead and is never seen by the steering.
  Pointer(true, {100, 100});
  Step();
  Pointer(true, {100, 300});
  Step(5);
  EXPECT_EQ(player.GetTransform().Position(), at);
  player.Respawn(at);
  Step();
  // Still held: measured from the last press seen while alive (none yet, so the origin), the
  // finger at (100, 300) points up and to the right.
  const Engine::Vec3 before = player.GetTransform().Position();
  Step();
  const Engine::Vec3 d = player.GetTransform().Position() - before;
  EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), 0.2f, 1e-3f);
  EXPECT_NEAR(d.z / d.x, 3.0f, 1e-2f);
  Lift();

  player.Finish(1);
  EXPECT_FALSE(player.IsSteeringAllowed());
  player.Die();
  player.Respawn(at);
  const Engine::Vec3 afterFinish = player.GetTransform().Position();
  Drag(player, {0, 200}, 5);
  EXPECT_EQ(player.GetTransform().Position(), afterFinish);
  EXPECT_FALSE(player.GetComponent<PlayerMovement>()->IsActiveAndEnabled());
}

TEST_F(Steering, EveryBumpIntoARacerIsAHit) {
  Player& player = SpawnPlayer();
  auto& rival =
      _scene.Spawn<Participants::Bots::Bot>(*_botTemplate, {6, 0, 0}, Engine::QuatIdentity());
  static_cast<Participants::Participant&>(rival).Init(General::Team::Team2, _colors, 51);
  int hits = 0;
  player.Hit.SubscribeFn([&] { ++hits; });
  Step();
  EXPECT_EQ(hits, 0);
  rival.WarpTo({0.6f, 0, 0});
  Step(2);
  EXPECT_EQ(hits, 1);
  Step(5);
  EXPECT_EQ(hits, 1);
  rival.WarpTo({6, 0, 0});
  Step(2);
  rival.WarpTo({0, 0, 0.6f});
  Step(2);
  EXPECT_EQ(hits, 2);
}

}  // namespace
