/*
 * Covers two things attached to a participant. The crystal counter is driven by raising the
 * collector's CountChanged event and by the player's death, respawn and finish; the tests read its
 * text, its height and whether its parts are enabled. The footprints are driven through the foot
 * controller, which takes a print from the pool, colours it and places it at the foot; the print
 * then fades and returns itself. Both scenes step simulated time, so the waits below are tied to
 * the lengths of the movement and the fade.
 */
#include <gtest/gtest.h>

#include "engine/Core/Log.h"
#include "engine/Math/MathUtil.h"
#include "engine/Render/SpriteRenderer.h"
#include "engine/UI/Image.h"
#include "engine/UI/Text.h"
#include "game/Participants/CrystalCollector.h"
#include "game/Participants/CrystalDisplayer.h"
#include "game/Participants/Footprint.h"
#include "game/Participants/FootprintController.h"
#include "game/Pooling/PoolManager.h"
#include "tests/game/SpineFixture.h"

namespace {

struct CounterScene : GameTest::SpineScene {
  std::unique_ptr<Engine::Template> PlayerTemplate =
      GameTest::MakeParticipantTemplate<Participants::Player::Player>("Player");
  Participants::Player::Player* Player = nullptr;
  Participants::CrystalCollector* Collector = nullptr;
  Participants::CrystalDisplayer* Counter = nullptr;
  Engine::Text* Amount = nullptr;
  Engine::Image* Back = nullptr;

  CounterScene() {
    Player = &SpawnParticipant<Participants::Player::Player>(*PlayerTemplate,
                                                             General::Team::PlayerTeam, {0, 0, 0});
    Collector = &Scene.CreateObject("Collector").AddComponent<Participants::CrystalCollector>();
    // The displayer's references are set inside the construction block, so they are in place
    // before its Awake runs at the end of it.
    Scene.BeginConstruction();
    Engine::GameObject& display = Scene.CreateObject("Counter", &Player->GetTransform());
    display.GetTransform().SetLocalPosition({0, 250, 0});
    Amount = &Scene.CreateObject("Amount", &display.GetTransform()).AddComponent<Engine::Text>();
    Back = &Scene.CreateObject("Back", &display.GetTransform()).AddComponent<Engine::Image>();
    Counter = &display.AddComponent<Participants::CrystalDisplayer>();
    Counter->SetAmount(Amount);
    Counter->SetCrystalBack(Back);
    Counter->SetCollector(Collector);
    Counter->SetParticipant(Player);
    Scene.EndConstruction();
    Step();
  }
  // Raises the event directly, without any crystals being collected, then waits 0.2 s so that a
  // change of height is over before Height is read.
  void Count(int n) {
    Collector->CountChanged.Raise(n);
    StepSeconds(0.2);
  }
  // Local to the player, so it does not depend on where the player stands.
  float Height() const { return Counter->GetTransform().LocalPosition().y; }
};

TEST(CrystalDisplayer, ClimbsAboveTwentyAndComesBackOnlyAtTwenty) {
  CounterScene s;
  s.Count(25);
  EXPECT_EQ(s.Amount->GetText(), "25");
  EXPECT_FLOAT_EQ(s.Height(), 300.0f);
  s.Count(20);
  EXPECT_FLOAT_EQ(s.Height(), 250.0f);
  s.Count(25);
  // The counter comes down only on a count of exactly 20. Jumping from 25 to 0, and then to 19,
  // skips that value, so the height stays at 300.
  s.Count(0);
  EXPECT_EQ(s.Amount->GetText(), "0");
  EXPECT_FLOAT_EQ(s.Height(), 300.0f);
  s.Count(19);
  EXPECT_FLOAT_EQ(s.Height(), 300.0f);
}

TEST(CrystalDisplayer, HiddenFromDeathToRespawnAndForGoodAtTheFinish) {
  CounterScene s;
  EXPECT_TRUE(s.Amount->Enabled());
  s.Player->Die();
  // The text and image components are switched off one by one, so both have to be checked.
  EXPECT_FALSE(s.Amount->Enabled());
  EXPECT_FALSE(s.Back->Enabled());
  s.Player->Respawn({0, 0, 0});
  EXPECT_TRUE(s.Amount->Enabled());
  EXPECT_TRUE(s.Back->Enabled());
  s.Player->Finish(2);
  EXPECT_FALSE(s.Amount->Enabled());
  EXPECT_FALSE(s.Back->Enabled());
}

struct FootprintScene : GameTest::SpineScene {
  std::unique_ptr<Engine::Template> PrintTemplate =
      std::make_unique<Engine::TemplateOf<Participants::Footprint>>(
          "Footprint", [](Engine::Scene& s) -> Participants::Footprint& {
            Engine::GameObject& go = s.CreateObject("Footprint");
            auto& print = go.AddComponent<Participants::Footprint>();
            auto& sprite = go.AddComponent<Engine::SpriteRenderer>();
            sprite.SetSpriteName("Footprint");
            print.SetSprite(&sprite);
            return print;
          });
  Participants::FootprintController* Feet = nullptr;
  Engine::Transform* Left = nullptr;

  FootprintScene() {
    Scene.BeginConstruction();
    auto& pools = Scene.CreateObject("Pools").AddComponent<Pooling::PoolManager>();
    // A pool of one means that a second print, taken after the first has returned, is the same
    // object.
    pools.SetParams({Pooling::PoolParams(PrintTemplate.get(), 1)});
    Engine::GameObject& body = Scene.CreateObject("Body");
    // The turned body moves the foot's offset from the X axis to the Z axis in the world, so a
    // print placed by the foot's local position would be noticed.
    body.GetTransform().SetRotation(Engine::Math::FromEuler({0, 90, 0}));
    Left = &Scene.CreateObject("LeftFoot", &body.GetTransform()).GetTransform();
    Left->SetLocalPosition({-0.2f, 0, 0});
    Feet = &body.AddComponent<Participants::FootprintController>();
    Feet->SetLeftFoot(Left);
    Scene.EndConstruction();
    Step();
  }
  Participants::Footprint* Print() const { return Scene.FindComponent<Participants::Footprint>(); }
};

TEST(Footprint, LeftInTheTeamColourAtTheFootFadedAndReturnedAfterItsLife) {
  FootprintScene s;
  s.Feet->SetColor({1, 0, 0, 1});
  // Sent by name, so this also checks that the controller answers to the message and not just to a
  // direct call.
  ASSERT_TRUE(s.Feet->GetGameObject().SendMessage("SetLeftFootprint"));
  Participants::Footprint* print = s.Print();
  ASSERT_NE(print, nullptr);
  auto* sprite = print->GetComponent<Engine::SpriteRenderer>();
  EXPECT_FALSE(print->IsIdle());
  EXPECT_LT(glm::distance(print->GetTransform().Position(), s.Left->Position()), 1e-5f);
  EXPECT_FLOAT_EQ(sprite->Color().R, 1.0f);
  // The print is still opaque at 1.0 s, partly faded at 1.2 s and back in the pool by 1.4 s.
  s.StepSeconds(1.0);
  EXPECT_FLOAT_EQ(sprite->Color().A, 1.0f);
  s.StepSeconds(0.2);
  EXPECT_LT(sprite->Color().A, 1.0f);
  EXPECT_GT(sprite->Color().A, 0.0f);
  s.StepSeconds(0.2);
  EXPECT_TRUE(print->IsIdle());
}

TEST(Footprint, AReusedPrintShowsFullyOpaqueInTheNewColour) {
  FootprintScene s;
  s.Feet->SetColor({1, 0, 0, 1});
  s.Feet->SetLeftFootprint();
  // Longer than the print's whole life, so it has faded out and gone back to the pool before the
  // second step takes it again.
  s.StepSeconds(1.5);
  s.Feet->SetColor({0, 0, 1, 1});
  s.Feet->SetLeftFootprint();
  Participants::Footprint* print = s.Print();
  const Engine::Rgba c = print->GetComponent<Engine::SpriteRenderer>()->Color();
  // The earlier fade must not carry over into the new use.
  EXPECT_FLOAT_EQ(c.A, 1.0f);
  EXPECT_FLOAT_EQ(c.B, 1.0f);
  EXPECT_FLOAT_EQ(c.R, 0.0f);
}

TEST(Footprint, WithoutAFootprintPoolTheWalkGoesOnAndSaysSoOnce) {
  Engine::LogCapture log;
  GameTest::SpineScene s;
  s.Scene.BeginConstruction();
  // The manager gets no entries, so it exists but has no pool for footprints. Its Take throws for
  // such a class, and that must not escape from the walk.
  s.Scene.CreateObject("Pools").AddComponent<Pooling::PoolManager>();
  Engine::GameObject& body = s.Scene.CreateObject("Body");
  auto& feet = body.AddComponent<Participants::FootprintController>();
  feet.SetLeftFoot(&s.Scene.CreateObject("LeftFoot", &body.GetTransform()).GetTransform());
  s.Scene.EndConstruction();
  s.Step();
  for (int step = 0; step < 3; ++step) EXPECT_NO_THROW(feet.SetLeftFootprint());
  // Three steps leave one message: the missing pool is reported the first time only.
  EXPECT_EQ(log.Count("finds no Footprint pool"), 1u);
  EXPECT_EQ(s.Scene.FindComponent<Participants::Footprint>(), nullptr);
}

}  // namespace
