// The stun: its timeline, cut short, once per contact until it ends, and the quarter drop.
#include <gtest/gtest.h>

#include <vector>

#include "engine/Physics/CapsuleCollider.h"
#include "game/Participants/Bots/StunState.h"
#include "tests/game/Bots/BotFixture.h"

namespace {

using BotTest::BotParts;
using BotTest::BotScene;

struct StunRig {
  BotScene s;
  BotParts bot;
  Participants::Bots::StunState stun;
  double preFinished = -1.0;
  double finished = -1.0;
  int finishedCount = 0;

  StunRig(float duration, float preFinish) {
    s.Build();
    bot = s.SpawnBot({0, 0, 0});
    s.Step();
    stun.SetDuration(duration);
    stun.SetPreFinish(preFinish);
    stun.Init(*bot.movement);
    stun.PreFinished.SubscribeFn([this] { preFinished = s.Now(); });
    stun.Finished.SubscribeFn([this] {
      finished = s.Now();
      ++finishedCount;
    });
  }
};

TEST(BotStun, Timelines) {
  struct Case {
    float duration, preFinish;
    double preFinishedAfter, finishedAfter;
  };
  // A negative first wait ends on the next frame; the closing time runs from there.
  const double frame = BotScene::kFrame;
  for (const Case c : {Case{3.0f, 0.5f, 2.5, 3.0}, Case{0.4f, 0.5f, frame, frame + 0.5}}) {
    StunRig rig(c.duration, c.preFinish);
    const double begun = rig.s.Now();
    rig.stun.Enter();
    EXPECT_TRUE(rig.stun.IsStunned());
    rig.s.StepSeconds(3.5);
    EXPECT_NEAR(rig.preFinished - begun, c.preFinishedAfter, frame * 0.5) << c.duration;
    EXPECT_NEAR(rig.finished - begun, c.finishedAfter, frame * 0.5) << c.duration;
    EXPECT_EQ(rig.finishedCount, 1);
    EXPECT_FALSE(rig.stun.IsStunned());
  }
}

TEST(BotStun, ExitedEarlyFinishesAtOnceAndNeverPreFinishes) {
  StunRig rig(3.0f, 0.5f);
  int staying = 0;
  rig.bot.movement->Staying.SubscribeFn([&] { ++staying; });
  rig.stun.Enter();
  rig.s.StepSeconds(1.0);
  const double cut = rig.s.Now();
  rig.stun.Exit();
  EXPECT_EQ(rig.finished, cut);
  EXPECT_EQ(staying, 0);  // a stun cut short leaves the movement alone
  rig.s.StepSeconds(3.0);
  EXPECT_LT(rig.preFinished, 0.0);
  EXPECT_EQ(rig.finishedCount, 1);
}

TEST(BotStun, ExitAfterTheStunEndedRaisesNothingAndStops) {
  StunRig rig(1.0f, 0.5f);
  int staying = 0;
  rig.bot.movement->Staying.SubscribeFn([&] { ++staying; });
  rig.stun.Enter();
  rig.s.StepSeconds(1.5);
  ASSERT_EQ(rig.finishedCount, 1);
  rig.stun.Exit();
  EXPECT_EQ(rig.finishedCount, 1);
  EXPECT_EQ(staying, 1);
}

TEST(BotStun, TwoContactsStunOnceUntilTheStunFinishes) {
  BotScene s;
  s.Build();
  BotParts bot = s.SpawnBot({0, 0, 0});
  auto& player = s.AddPlayerBody({5, 0, 5});
  auto& other = s.AddMonster({-5, 0, -5});
  auto& otherBody = other.GetGameObject().AddComponent<Engine::CapsuleCollider>();
  int stunned = 0;
  bot.bot->Stunned.SubscribeFn([&] { ++stunned; });
  Engine::Collider& body = *player.GetComponent<Engine::CapsuleCollider>();

  bot.bot->OnTriggerEnter(otherBody);
  EXPECT_EQ(stunned, 0);
  bot.bot->OnTriggerEnter(body);
  bot.bot->OnTriggerEnter(body);
  EXPECT_EQ(stunned, 1);
  bot.bot->FinishStun();
  bot.bot->OnTriggerEnter(body);
  EXPECT_EQ(stunned, 2);
}

TEST(BotStun, ThePlayerRunningIntoTheBotStunsIt) {
  BotScene s;
  s.Build();
  BotParts bot = s.SpawnBot({0, 0, 0});
  auto& player = s.AddPlayerBody({6, 0, 0});
  s.Step();
  int stunned = 0;
  bot.bot->Stunned.SubscribeFn([&] { ++stunned; });
  player.GetTransform().SetPosition({0.5f, 0, 0});
  s.Step(2);
  EXPECT_EQ(stunned, 1);
  EXPECT_TRUE(bot.bot->IsStunned());
}

TEST(BotStun, DropsAQuarterHalvesToEven) {
  std::vector<Engine::Vec3> feet;
  for (int i = 0; i < 10; ++i) feet.push_back({0.05f * float(i), 0, 0});
  BotScene s;
  s.Build(feet);
  s.AddMonster({0, 0, 15});
  auto& portal = s.AddPortal({10, 0, 10}, General::Team::Team2, 1000);
  BotParts bot = s.SpawnBot({0, 0, 0});
  s.Step();
  s.EnterMaze(bot, portal);
  s.Step(3);
  ASSERT_EQ(bot.collector->Count(), 10);

  bot.bot->OnTriggerEnter(*s.AddPlayerBody({9, 0, 9}).GetComponent<Engine::CapsuleCollider>());
  EXPECT_EQ(bot.collector->Count(), 8);  // 2.5 rounds to 2
  bot.bot->FinishStun();
  bot.bot->OnTriggerEnter(*s.AddPlayerBody({9, 0, -9}).GetComponent<Engine::CapsuleCollider>());
  EXPECT_EQ(bot.collector->Count(), 6);  // 8 x 0.25 = 2
}

TEST(BotStun, DeathDropsEverything) {
  std::vector<Engine::Vec3> feet;
  for (int i = 0; i < 5; ++i) feet.push_back({0.05f * float(i), 0, 0});
  BotScene s;
  s.Build(feet);
  s.AddMonster({0, 0, 15});
  auto& portal = s.AddPortal({10, 0, 10}, General::Team::Team2, 1000);
  BotParts bot = s.SpawnBot({0, 0, 0});
  s.Step();
  s.EnterMaze(bot, portal);
  s.Step(3);
  ASSERT_EQ(bot.collector->Count(), 5);
  bot.bot->Die();
  EXPECT_EQ(bot.collector->Count(), 0);
}

}  // namespace
