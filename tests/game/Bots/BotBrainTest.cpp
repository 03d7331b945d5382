// The brain's crystal limit, its re-planning when crystals are taken, and its transitions driven
// through the events that trigger them.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "game/Mazes/Portals/PortalData.h"
#include "game/Participants/CrystalStacksController.h"
#include "tests/game/Bots/BotFixture.h"

namespace {

using BotTest::BotParts;
using BotTest::BotScene;

using BotTest::Pick;
using Participants::Bots::BotAI;
using Participants::Bots::BotState;

constexpr Pick kC = [](BotAI& ai) -> BotState& { return ai.Collecting(); };
constexpr Pick kW = [](BotAI& ai) -> BotState& { return ai.Walking(); };
constexpr Pick kS = [](BotAI& ai) -> BotState& { return ai.Stun(); };
constexpr Pick kE = [](BotAI& ai) -> BotState& { return ai.Escape(); };
constexpr Pick kP = [](BotAI& ai) -> BotState& { return ai.Pay(); };
constexpr Pick kT = [](BotAI& ai) -> BotState& { return ai.ToCenter(); };
constexpr Pick kQ = [](BotAI& ai) -> BotState& { return ai.Quit(); };

struct LimitRig {
  BotScene S;
  BotParts Bot;
  Mazes::Portals::Portal* Portal = nullptr;

  explicit LimitRig(int cost) {
    S.Build();
    S.AddMonster({0, 0, 12});
    Portal = &S.AddPortal({10, 0, 10}, General::Team::Team2, cost);
    Bot = S.SpawnBot({0, 0, 0});
    S.Step();
    S.EnterMaze(Bot, *Portal);
  }
  void Pay(int crystals) {
    for (int i = 0; i < crystals; ++i)
      Portal->GetComponent<Mazes::Portals::PortalData>()->ChangeCost(1);
  }
};

TEST(BotBrain, LimitForCost20IsFourFiveOrSix) {
  LimitRig rig(20);
  std::set<int> seen;
  for (int seed = 0; seed < 300; ++seed) {
    rig.S.Scene.GetRandom().InitState(seed);
    rig.Bot.Bot->CollectingStarted.Raise();
    seen.insert(rig.Bot.Ai->CurrentLimitOfCrystals());
  }
  EXPECT_EQ(seen, (std::set<int>{4, 5, 6}));
}

TEST(BotBrain, LimitIsTheRemainingCostOnceLittleIsLeft) {
  struct Case {
    int Cost;
    int Paid;
    int Limit;
  };
  // 6/20 = 0.3 and 8/25 = 0.32 (exactly the upper share) both take what remains.
  for (const Case c : {Case{20, 14, 6}, Case{25, 17, 8}, Case{10, 10, 0}}) {
    LimitRig rig(c.Cost);
    rig.Pay(c.Paid);
    rig.Bot.Bot->CollectingStarted.Raise();
    EXPECT_EQ(rig.Bot.Ai->CurrentLimitOfCrystals(), c.Limit) << c.Cost << " paid " << c.Paid;
  }
}

TEST(BotBrain, LimitIsNotRedrawnAfterEachCrystal) {
  BotScene s;
  s.Build({{0.3f, 0, 0}, {6, 0, 0}});
  s.AddMonster({0, 0, 12});
  auto& portal = s.AddPortal({10, 0, 10}, General::Team::Team2, 1000);
  BotParts bot = s.SpawnBot({0, 0, 0});
  s.Step();
  s.EnterMaze(bot, portal);
  bot.Bot->Begin();
  const int limit = bot.Ai->CurrentLimitOfCrystals();
  s.Scene.GetRandom().InitState(12345);
  ASSERT_TRUE(s.RunUntil([&] { return bot.Collector->Count() >= 1; }, 2.0));
  EXPECT_EQ(bot.Ai->CurrentLimitOfCrystals(), limit);
}

// Picking up the target T: the count change re-plans while T is still listed (excluding T, it
// picks N1); T's Taken re-plans again, now excluding N1, and the bot heads for N2.
TEST(BotBrain, TakingTheTargetReplansTwice) {
  const Engine::Vec3 t{2, 0, 0}, n1{5, 0, 0}, n2{8, 0, 0}, n3{11, 0, 0};
  BotScene s;
  s.Build({t, n1, n2, n3});
  s.AddMonster({0, 0, 14});
  auto& portal = s.AddPortal({10, 0, 10}, General::Team::Team2, 1000);
  ASSERT_TRUE(s.BuildNavigation());
  BotParts bot = s.SpawnBot({0, 0, 0});
  s.Step();
  s.EnterMaze(bot, portal);
  bot.Bot->Begin();
  ASSERT_EQ(bot.Ai->Collecting().Target, s.CrystalAt(t));
  Mazes::Crystals::Crystal* n1Crystal = s.CrystalAt(n1);
  Mazes::Crystals::Crystal* n2Crystal = s.CrystalAt(n2);

  ASSERT_TRUE(s.RunUntil([&] { return bot.Collector->Count() == 1; }, 3.0));
  EXPECT_EQ(bot.Ai->Collecting().Target, n2Crystal);
  EXPECT_TRUE(bot.In(kC));

  // N1 was targeted on the way and is still watched: anyone taking it re-plans again.
  n1Crystal->Take();
  EXPECT_EQ(bot.Ai->Collecting().Target, s.CrystalAt(n3));
}

// A thrown crystal that came down on a wall top cannot be reached: the bot arrives below it and
// must not stand there for good. It wanders off, and its next choice passes that crystal over.
TEST(BotBrain, ACrystalOutOfReachSendsTheBotWandering) {
  const Engine::Vec3 onWall{4, 1.8f, 0};
  BotScene s;
  s.Build({onWall});
  s.AddWall({4, 0.9f, 0}, {2, 1.8f, 2});
  s.AddMonster({0, 0, 14});
  auto& portal = s.AddPortal({10, 0, 10}, General::Team::Team2, 1000);
  ASSERT_TRUE(s.BuildNavigation());
  BotParts bot = s.SpawnBot({0, 0, 0});
  s.Step();
  s.EnterMaze(bot, portal);
  bot.Bot->Begin();
  Mazes::Crystals::Crystal* high = s.CrystalAt(onWall);
  ASSERT_EQ(bot.Ai->Collecting().Target, high);

  // Just after setting off the bot is still heading for the crystal.
  s.StepSeconds(0.3);
  EXPECT_TRUE(bot.In(kC));
  ASSERT_TRUE(s.RunUntil([&] { return bot.Is(kW); }, 5.0)) << bot.StateName();
  EXPECT_EQ(bot.Collector->Count(), 0);
  EXPECT_EQ(bot.Ai->Collecting().Target, high) << "still the one the next choice excludes";
}

// Paying starts as the collector crosses into the pay point's trigger. A bot that picks up its
// last crystal while already inside would stand on the point for good; it steps off and back.
TEST(BotBrain, ABotAlreadyOnThePayPointStepsOffAndBackToPay) {
  const Engine::Vec3 payPoint{10, 0, 7};  // 3 m in front of the portal
  BotScene s;
  s.Build({{10, 0, 5.8f}});
  s.AddMonster({0, 0, -14});
  auto& portal = s.AddPortal({10, 0, 10}, General::Team::Team2, 1);
  ASSERT_TRUE(s.BuildNavigation());
  BotParts bot = s.SpawnBot(payPoint);
  s.Step();
  s.EnterMaze(bot, portal);
  bot.Bot->Begin();
  ASSERT_EQ(bot.Ai->CurrentLimitOfCrystals(), 0) << "a cost of 1 sends the first crystal to pay";
  ASSERT_TRUE(s.RunUntil([&] { return bot.Is(kP); }, 2.0)) << bot.StateName();
  EXPECT_EQ(bot.Collector->Count(), 1);
  ASSERT_TRUE(s.RunUntil([&] { return portal.CurrentCost() == 0; }, 6.0))
      << bot.StateName() << " carrying " << bot.Collector->Count();
  EXPECT_TRUE(s.RunUntil([&] { return bot.Is(kQ); }, 3.0)) << bot.StateName();
}

TEST(BotBrain, APortalOpenedWhileTheBotLayStunnedOnItsWayToPayIsWalkedThrough) {
  BotScene s;
  s.Content.participants.StunDuration = 1.0f;
  s.Content.participants.StunPreFinish = 0.5f;
  s.Build({{10, 0, 2}});
  s.AddMonster({0, 0, -14});
  auto& portal = s.AddPortal({10, 0, 10}, General::Team::Team2, 1);
  auto* player = &s.AddPlayerBody({-15, 0, -15});
  ASSERT_TRUE(s.BuildNavigation());
  BotParts bot = s.SpawnBot({10, 0, 0});
  s.Step();
  s.EnterMaze(bot, portal);
  bot.Bot->Begin();
  ASSERT_TRUE(s.RunUntil([&] { return bot.Is(kP); }, 2.0)) << bot.StateName();
  bot.Bot->OnTriggerEnter(*player->GetComponent<Engine::CapsuleCollider>());
  ASSERT_TRUE(bot.In(kS));
  portal.ForceActivate();
  EXPECT_TRUE(s.RunUntil([&] { return bot.Is(kQ); }, 2.0)) << bot.StateName();
}

// The pay state's wait is left running when the state finishes, and when it ends it sends the bot
// to the pay point whatever the state. If the portal opened meanwhile, the bot must still walk
// into the portal instead of standing on the pay point in front of it for good.
TEST(BotBrain, AWaitLeftRunningDoesNotKeepAQuittingBotFromItsPortal) {
  const Engine::Vec3 portalAt{10, 0, 10};  // its pay point 3 m in front
  BotScene s;
  s.Build();
  s.AddMonster({0, 0, -14});
  auto& portal = s.AddPortal(portalAt, General::Team::Team2, 20);
  ASSERT_TRUE(s.BuildNavigation());
  BotParts bot = s.SpawnBot({0, 0, 0});
  s.Step();
  s.EnterMaze(bot, portal);
  bot.Bot->Begin();
  bot.Ai->Pay().Enter();
  bot.Ai->Pay().Exit();
  portal.ForceActivate();
  ASSERT_TRUE(bot.In(kQ));
  auto near = [&](Engine::Vec3 at) {
    return glm::length(Engine::Vec2{bot.Position().x - at.x, bot.Position().z - at.z}) < 1.0f;
  };
  EXPECT_TRUE(s.RunUntil([&] { return near(portalAt); }, 8.0))
      << "at " << bot.Position().x << ", " << bot.Position().z;
}

// The rig for the transition table: a bot beside a crystal, its portal, one monster far off.
struct TableRig {
  BotScene S;
  BotParts Bot;
  Mazes::Portals::Portal* Portal = nullptr;
  Participants::Monsters::Monster* Monster = nullptr;
  Participants::Player::Player* Player = nullptr;

  TableRig() {
    S.Content.participants.StunDuration = 1.0f;
    S.Content.participants.StunPreFinish = 0.5f;
    S.Build({{6, 0, 0}, {-6, 0, 0}, {0, 0, 6}});
    Monster = &S.AddMonster({0, 0, 18});
    Portal = &S.AddPortal({12, 0, 12}, General::Team::Team2, 20);
    Player = &S.AddPlayerBody({-15, 0, -15});
    EXPECT_TRUE(S.BuildNavigation());
    Bot = S.SpawnBot({0, 0, 0});
    S.Step();
    S.EnterMaze(Bot, *Portal);
    Bot.Bot->Begin();
  }
  Engine::Collider& PlayerBody() { return *Player->GetComponent<Engine::CapsuleCollider>(); }
  void Stun() { Bot.Bot->OnTriggerEnter(PlayerBody()); }
  // Seen looking the bot's way: one looking elsewhere is only watched.
  void SeeMonster() {
    Monster->GetTransform().LookAt(Bot.Position());
    Bot.Vision->MonsterSeen.Raise(Monster->GetTransform());
  }
  void Open() { Portal->ForceActivate(); }
};

using Step = std::function<void(TableRig&)>;

struct Transition {
  const char* Trigger;
  Step From;
  Pick FromState;
  Step Act;
  Pick To;
};

const Step kNothing = [](TableRig&) {};
const Step kWalking = [](TableRig& r) {
  const std::vector<Mazes::Crystals::Crystal*> all = r.S.Field->Crystals();
  for (auto* c : all) c->Take();
  r.Bot.Bot->CollectingStarted.Raise();
};
const Step kEscaping = [](TableRig& r) { r.SeeMonster(); };
const Step kStunned = [](TableRig& r) { r.Stun(); };
const Step kToCenter = [](TableRig& r) {
  r.Bot.Bot->GetComponent<Participants::CrystalStacksController>()->Paid.Raise();
};

TEST(BotBrain, TransitionsDrivenThroughEvents) {
  const Transition table[] = {
      {"count change below limit", kNothing, kC,
       [](TableRig& r) { r.Bot.Collector->CountChanged.Raise(0); }, kC},
      {"count change, no crystal left", kWalking, kW,
       [](TableRig& r) { r.Bot.Collector->CountChanged.Raise(0); }, kW},
      {"wander point reached, portal shut", kWalking, kW,
       [](TableRig& r) { r.Bot.Movement->Reached.Raise(); }, kW},
      {"payment done", kNothing, kC,
       [](TableRig& r) {
         r.Bot.Bot->GetComponent<Participants::CrystalStacksController>()->Paid.Raise();
       },
       kT},
      {"payment done while escaping", kEscaping, kE,
       [](TableRig& r) {
         r.Bot.Bot->GetComponent<Participants::CrystalStacksController>()->Paid.Raise();
       },
       kE},
      {"payment that opened the portal ends", kNothing, kC,
       [](TableRig& r) {
         // The portal opens as the last crystal lands; the payment's end is announced after,
         // and the bot regroups at the centre before it quits.
         r.Open();
         r.Bot.Bot->GetComponent<Participants::CrystalStacksController>()->Paid.Raise();
       },
       kT},
      {"centre reached, portal shut", kToCenter, kT,
       [](TableRig& r) { r.Bot.Movement->Reached.Raise(); }, kC},
      {"portal opened on the way to the centre", kToCenter, kT, [](TableRig& r) { r.Open(); }, kQ},
      {"portal opened", kNothing, kC, [](TableRig& r) { r.Open(); }, kQ},
      {"portal opened while escaping", kEscaping, kE, [](TableRig& r) { r.Open(); }, kE},
      {"portal opened while stunned", kStunned, kS, [](TableRig& r) { r.Open(); }, kS},
      {"monster seen", kNothing, kC, [](TableRig& r) { r.SeeMonster(); }, kE},
      {"monster seen while stunned", kStunned, kS, [](TableRig& r) { r.SeeMonster(); }, kS},
      {"calm delay after monster lost", kEscaping, kE,
       [](TableRig& r) {
         r.Bot.Vision->MonsterLost.Raise();
         r.S.StepSeconds(double(r.Bot.Ai->Escape().CalmDelay()) + 0.1);
       },
       kW},
      {"calm delay, portal open", kEscaping, kE,
       [](TableRig& r) {
         r.Open();
         r.Bot.Vision->MonsterLost.Raise();
         r.S.StepSeconds(double(r.Bot.Ai->Escape().CalmDelay()) + 0.1);
       },
       kQ},
      {"stunned", kNothing, kC, [](TableRig& r) { r.Stun(); }, kS},
      {"stun over", kStunned, kS, [](TableRig& r) { r.S.StepSeconds(1.1); }, kW},
      {"stun over, portal open", kStunned, kS,
       [](TableRig& r) {
         r.Open();
         r.S.StepSeconds(1.1);
       },
       kQ},
      {"stun over, monster in view", kStunned, kS,
       [](TableRig& r) {
         // Placed late: the monster wanders off on its own while the bot lies stunned.
         r.S.StepSeconds(0.9);
         r.Monster->GetTransform().SetPosition(r.Bot.Position() + Engine::Vec3{3, 0, 0});
         r.S.StepSeconds(0.2);
       },
       kE},
      {"respawned, portal open", kNothing, kC,
       [](TableRig& r) {
         r.Open();
         r.S.StepSeconds(2.0);  // past the immortality spell
         r.Bot.Bot->Die();
         r.Bot.Bot->Respawn(Engine::Vec3{0.0f});
       },
       kQ},
      {"respawned, portal shut", kNothing, kC,
       [](TableRig& r) {
         r.S.StepSeconds(2.0);
         r.Bot.Bot->Die();
         r.Bot.Bot->Respawn(Engine::Vec3{0.0f});
       },
       kC},
  };
  for (const Transition& t : table) {
    TableRig rig;
    t.From(rig);
    ASSERT_TRUE(rig.Bot.In(t.FromState)) << t.Trigger;
    t.Act(rig);
    EXPECT_TRUE(rig.Bot.In(t.To)) << t.Trigger;
    EXPECT_TRUE(rig.Bot.Same(rig.Bot.Ai->ChosenState(), t.To))
        << t.Trigger << ": alive, chosen is current";
  }
}

TEST(BotBrain, AfterCalmingDownTheBotPushesOnPastAMonsterForItsBraveDuration) {
  // A monster patrolling between the bot and its pay point used to turn it back on every
  // approach, for good.
  TableRig rig;
  rig.Bot.Ai->SetBraveDuration(3.0f);
  const double calm = double(rig.Bot.Ai->Escape().CalmDelay()) + 0.1;
  rig.SeeMonster();
  rig.Bot.Vision->MonsterLost.Raise();
  rig.S.StepSeconds(calm);
  ASSERT_TRUE(rig.Bot.In(kW));
  rig.SeeMonster();
  EXPECT_TRUE(rig.Bot.In(kW)) << "within the brave window";
  // Not even close by: only a hunting monster ends the window, or one standing by the way to
  // the pay point turns the bot back on every approach.
  rig.Monster->GetTransform().SetPosition(rig.Bot.Position() + Engine::Vec3{0, 0, 3});
  rig.Monster->GetTransform().LookAt(rig.Bot.Position());
  rig.S.Step(2);
  ASSERT_TRUE(rig.Bot.Vision->IsMonsterSeen());
  EXPECT_TRUE(rig.Bot.In(kW)) << "a monster close by that does not hunt";
  rig.Monster->GetTransform().SetPosition({0, 0, 18});
  rig.S.Step(2);
  // Lost again while pushing on: no calm-down runs, the errand stays as it is, and the window
  // is not drawn out: one drawn out from this calm-down would still hold when the monster comes
  // back below, after the first window has ended.
  rig.Bot.Vision->MonsterLost.Raise();
  rig.S.StepSeconds(calm);
  EXPECT_FALSE(rig.Bot.Is(kE)) << rig.Bot.StateName();
  rig.S.StepSeconds(2.0);
  rig.SeeMonster();
  EXPECT_TRUE(rig.Bot.In(kE)) << "past the window it flees again";
}

TEST(BotBrain, AMonsterLookingElsewhereIsWatchedUntilItTurnsOrComesNear) {
  // Fleeing every monster in view kept the bots in flight for over a quarter of a race.
  struct Case {
    const char* Name;
    float Share;  // of the sight radius; the danger radius is half of it
    bool TurnsToTheBot;
    Pick After;
  };
  const Case cases[] = {
      {"far, looking away", 0.8f, false, kC},
      {"far, turns to the bot", 0.8f, true, kE},
      {"near, looking away", 0.3f, false, kE},
  };
  for (const Case& c : cases) {
    TableRig rig;
    const float sight = rig.Bot.Vision->MonsterDetectRadius();
    rig.Bot.Ai->SetDangerRadius(0.5f * sight);
    rig.S.Step();
    auto& monster = rig.Monster->GetTransform();
    const Engine::Vec3 at{0, 0, c.Share * sight};
    monster.SetPosition(at);
    monster.LookAt(at + Engine::Vec3{0, 0, 5});
    rig.S.Step();
    ASSERT_TRUE(rig.Bot.Vision->IsMonsterSeen()) << c.Name;
    if (c.TurnsToTheBot) {
      EXPECT_TRUE(rig.Bot.In(kC)) << c.Name;
      monster.LookAt(rig.Bot.Position());
    }
    rig.S.Step();
    EXPECT_TRUE(rig.Bot.In(c.After)) << c.Name;
  }
}

TEST(BotBrain, AFlightThatNeverShakesTheMonsterOffEndsInTheErrand) {
  // A monster as quick as the bot chased it round the maze until the race ended, its portal
  // open all the while.
  TableRig rig;
  rig.Bot.Ai->SetBraveDuration(3.0f);
  rig.Open();
  ASSERT_TRUE(rig.Bot.In(kQ));
  auto& monster = rig.Monster->GetTransform();
  auto onItsHeels = [&] {
    monster.SetPosition(rig.Bot.Position() + Engine::Vec3{0, 0, 3});
    monster.LookAt(rig.Bot.Position());
  };
  onItsHeels();
  rig.S.Step(2);
  ASSERT_TRUE(rig.Bot.In(kE));
  double fled = 0.0;
  while (rig.Bot.Is(kE) && fled < 12.0) {
    onItsHeels();
    rig.S.Step();
    fled += BotScene::kFrame;
  }
  EXPECT_GT(fled, 6.0) << "a flight is given its time first";
  EXPECT_TRUE(rig.Bot.In(kQ)) << "after " << fled << " s";
  for (int i = 0; i < 50; ++i) {
    onItsHeels();
    rig.S.Step();
  }
  EXPECT_TRUE(rig.Bot.In(kQ)) << "and pushes on, the monster still there";
}

TEST(BotBrain, SeeingAnotherMonsterWhileFleeingKeepsTheErrandToResume) {
  TableRig rig;
  kToCenter(rig);
  ASSERT_TRUE(rig.Bot.In(kT));
  rig.SeeMonster();
  rig.Bot.Vision->MonsterLost.Raise();
  rig.SeeMonster();  // before the calm-down ends
  EXPECT_TRUE(rig.Bot.In(kE));
  EXPECT_TRUE(rig.Bot.Same(rig.Bot.Ai->SavedState(), kT));
}

TEST(BotBrain, ABotHeldStillOnItsWayWandersAndTakesItsErrandUpAgain) {
  // Held where it stands (here its agent is stopped, in play a body or a wall edge in the
  // way), the bot never arrives; it used to wait for good.
  for (float stuckSeconds : {0.0f, 2.0f}) {
    TableRig rig;
    rig.Bot.Ai->SetStuckSeconds(stuckSeconds);
    ASSERT_TRUE(rig.Bot.In(kC));
    rig.Bot.Agent->SetIsStopped(true);
    bool wandered = false;
    for (int i = 0; i < 5 * 60 && !wandered; ++i) {
      rig.S.Step();
      wandered = rig.Bot.Is(kW);
    }
    EXPECT_EQ(wandered, stuckSeconds > 0.0f)
        << "stuck " << stuckSeconds << ": " << rig.Bot.StateName();
  }
}

TEST(BotBrain, APaymentEndingDuringAStunLeavesNoFollowUpRunningUnderTheRegrouping) {
  // Leaving the stun ends it from inside its exit, whose handler chooses the stun's follow-up
  // (here walking, saved from collecting). The regrouping is the later word: walking must be
  // exited again, or its arrivals would go on re-planning under the regrouping.
  TableRig rig;
  kStunned(rig);
  ASSERT_TRUE(rig.Bot.In(kS));
  int wanderArrivals = 0;
  rig.Bot.Ai->Walking().PointReached.SubscribeFn([&] { ++wanderArrivals; });
  kToCenter(rig);
  EXPECT_TRUE(rig.Bot.In(kT));
  EXPECT_FALSE(rig.Bot.Bot->IsStunned());
  rig.Bot.Movement->Reached.Raise();
  EXPECT_EQ(wanderArrivals, 0);
  EXPECT_TRUE(rig.Bot.In(kC)) << "the centre reached, it collects again";
}

TEST(BotBrain, SeeingAMonsterWhileCollectingSavesWalking) {
  TableRig rig;
  rig.SeeMonster();
  ASSERT_TRUE(rig.Bot.In(kE));
  EXPECT_TRUE(rig.Bot.Same(rig.Bot.Ai->SavedState(), kW));
}

TEST(BotBrain, DiedWhileStunnedChoosesButBeginsNothing) {
  TableRig rig;
  rig.S.StepSeconds(2.0);
  rig.Stun();
  ASSERT_TRUE(rig.Bot.In(kS));
  int finished = 0;
  rig.Bot.Bot->StunFinished.SubscribeFn([&] { ++finished; });
  rig.Bot.Bot->Die();
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(rig.Bot.Bot->IsStunned());
  // The follow-up was chosen but not entered: the current state is still the exited stun.
  EXPECT_TRUE(rig.Bot.In(kS));
  EXPECT_TRUE(rig.Bot.Same(rig.Bot.Ai->ChosenState(), kW));
  EXPECT_FALSE(rig.Bot.Vision->Enabled());
}

TEST(BotBrain, CentreIsTheAverageOfTheMonstersHomes) {
  BotScene s;
  s.Build();
  s.AddMonster({-4, 0, 10});
  s.AddMonster({6, 0, 2});
  auto& portal = s.AddPortal({10, 0, 10}, General::Team::Team2, 20);
  BotParts bot = s.SpawnBot({0, 0, 0});
  s.Step();
  s.EnterMaze(bot, portal);
  const Engine::Vec3 c = bot.Ai->ToCenter().Center;
  EXPECT_FLOAT_EQ(c.x, 1.0f);
  EXPECT_FLOAT_EQ(c.z, 6.0f);
}

TEST(BotBrain, EnteringAMazeWhosePortalIsAlreadyOpenQuits) {
  TableRig rig;
  auto& open = rig.S.AddPortal({-12, 0, 12}, General::Team::Team2, 20);
  rig.S.Step();
  open.ForceActivate();
  ASSERT_TRUE(open.IsOpen());
  rig.S.EnterMaze(rig.Bot, open);
  EXPECT_TRUE(rig.Bot.Ai->IsPortalActive());
  EXPECT_TRUE(rig.Bot.In(kQ));
}

}  // namespace
