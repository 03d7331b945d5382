// The stun: its timeline, cut short, once per contact until it ends, and the quarter drop.
#include <gtest/gtest.h>

#include <vector>

#include "engine/Physics/CapsuleCollider.h"
#include "game/Participants/Bots/StunState.h"
#include "tests/game/Bots/BotFixture.h"

namespace {

using BotTest::BotParts;
using BotTest::BotScene;

// Runs a stun state of its own on a spawned bot's movement, apart from the bot's brain, so tests
// can call Enter and Exit directly and read when each event came.
struct StunRig {
  BotScene S;
  BotParts Bot;
  Participants::Bots::StunState Stun;
  // Negative means not raised yet; a test relies on that to show the event never came.
  double PreFinished = -1.0;
  double Finished = -1.0;
  int FinishedCount = 0;

  StunRig(float duration, float preFinish) {
    S.Build();
    Bot = S.SpawnBot({0, 0, 0});
    S.Step();
    Stun.SetDuration(duration);
    Stun.SetPreFinish(preFinish);
    Stun.Init(*Bot.Movement);
    // The handlers hold this rig's address, so a rig must not be copied or moved once built.
    Stun.PreFinished.SubscribeFn([this] { PreFinished = S.Now(); });
    Stun.Finished.SubscribeFn([this] {
      Finished = S.Now();
      ++FinishedCount;
    });
  }
};

TEST(BotStun, Timelines) {
  struct Case {
    float Duration, PreFinish;
    double PreFinishedAfter, FinishedAfter;
  };
  // A negative first wait ends on the next frame; the closing time runs from there.
  const double frame = BotScene::kFrame;
  // The first wait is the duration less the closing time: 3.0 - 0.5 = 2.5, then 0.5 more makes
  // 3.0. For 0.4 it is -0.1, so the stun ends one frame plus 0.5 s in, later than its duration.
  for (const Case c : {Case{3.0f, 0.5f, 2.5, 3.0}, Case{0.4f, 0.5f, frame, frame + 0.5}}) {
    StunRig rig(c.Duration, c.PreFinish);
    const double begun = rig.S.Now();
    rig.Stun.Enter();
    EXPECT_TRUE(rig.Stun.IsStunned());
    rig.S.StepSeconds(3.5);
    // Half a frame of tolerance still catches an event that is one frame off.
    EXPECT_NEAR(rig.PreFinished - begun, c.PreFinishedAfter, frame * 0.5) << c.Duration;
    EXPECT_NEAR(rig.Finished - begun, c.FinishedAfter, frame * 0.5) << c.Duration;
    EXPECT_EQ(rig.FinishedCount, 1);
    EXPECT_FALSE(rig.Stun.IsStunned());
  }
}

TEST(BotStun, ExitedEarlyFinishesAtOnceAndNeverPreFinishes) {
  StunRig rig(3.0f, 0.5f);
  int staying = 0;
  rig.Bot.Movement->Staying.SubscribeFn([&] { ++staying; });
  rig.Stun.Enter();
  rig.S.StepSeconds(1.0);
  const double cut = rig.S.Now();
  rig.Stun.Exit();
  // Exact equality works because no time passes between reading the clock and the exit.
  EXPECT_EQ(rig.Finished, cut);
  EXPECT_EQ(staying, 0);  // a stun cut short leaves the movement alone
  // Runs past the original 3 s, so a wait left running would show up as a late event.
  rig.S.StepSeconds(3.0);
  EXPECT_LT(rig.PreFinished, 0.0);
  EXPECT_EQ(rig.FinishedCount, 1);
}

TEST(BotStun, ExitAfterTheStunEndedRaisesNothingAndStops) {
  StunRig rig(1.0f, 0.5f);
  int staying = 0;
  rig.Bot.Movement->Staying.SubscribeFn([&] { ++staying; });
  rig.Stun.Enter();
  rig.S.StepSeconds(1.5);
  ASSERT_EQ(rig.FinishedCount, 1);
  rig.Stun.Exit();
  EXPECT_EQ(rig.FinishedCount, 1);
  // Unlike a stun cut short, one that has already run out tells the movement to stay when it is
  // exited.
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
  bot.Bot->Stunned.SubscribeFn([&] { ++stunned; });
  Engine::Collider& body = *player.GetComponent<Engine::CapsuleCollider>();

  // Contacts are handed over directly, with the bodies far apart. A monster's capsule must not
  // stun; only the player's does.
  bot.Bot->OnTriggerEnter(otherBody);
  EXPECT_EQ(stunned, 0);
  bot.Bot->OnTriggerEnter(body);
  bot.Bot->OnTriggerEnter(body);
  EXPECT_EQ(stunned, 1);
  // Ending the stun is what lets the next contact count.
  bot.Bot->FinishStun();
  bot.Bot->OnTriggerEnter(body);
  EXPECT_EQ(stunned, 2);
}

TEST(BotStun, ThePlayerRunningIntoTheBotStunsIt) {
  BotScene s;
  s.Build();
  BotParts bot = s.SpawnBot({0, 0, 0});
  auto& player = s.AddPlayerBody({6, 0, 0});
  s.Step();
  int stunned = 0;
  bot.Bot->Stunned.SubscribeFn([&] { ++stunned; });
  // Puts the player within touching distance and leaves the contact to physics, unlike the direct
  // calls in the test above.
  player.GetTransform().SetPosition({0.5f, 0, 0});
  s.Step(2);
  EXPECT_EQ(stunned, 1);
  EXPECT_TRUE(bot.Bot->IsStunned());
}

TEST(BotStun, DropsAQuarterHalvesToEven) {
  std::vector<Engine::Vec3> feet;
  // Ten crystals 5 cm apart reach only 0.45 m from the bot, so it can gather them all in a few
  // frames without walking.
  for (int i = 0; i < 10; ++i) feet.push_back({0.05f * float(i), 0, 0});
  BotScene s;
  s.Build(feet);
  s.AddMonster({0, 0, 15});
  auto& portal = s.AddPortal({10, 0, 10}, General::Team::Team2, 1000);
  BotParts bot = s.SpawnBot({0, 0, 0});
  s.Step();
  s.EnterMaze(bot, portal);
  s.Step(3);
  ASSERT_EQ(bot.Collector->Count(), 10);

  bot.Bot->OnTriggerEnter(*s.AddPlayerBody({9, 0, 9}).GetComponent<Engine::CapsuleCollider>());
  EXPECT_EQ(bot.Collector->Count(), 8);  // 2.5 rounds to 2
  // Without this the second contact would be ignored and the count would stay at 8.
  bot.Bot->FinishStun();
  bot.Bot->OnTriggerEnter(*s.AddPlayerBody({9, 0, -9}).GetComponent<Engine::CapsuleCollider>());
  EXPECT_EQ(bot.Collector->Count(), 6);  // 8 x 0.25 = 2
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
  ASSERT_EQ(bot.Collector->Count(), 5);
  // No stun comes first and no frame follows: the crystals must be gone when the call returns.
  bot.Bot->Die();
  EXPECT_EQ(bot.Collector->Count(), 0);
}

}  // namespace
