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
  std::unique_ptr<Engine::Template> playerTemplate =
      GameTest::MakeParticipantTemplate<Participants::Player::Player>("Player");
  Participants::Player::Player* player = nullptr;
  Participants::CrystalCollector* collector = nullptr;
  Participants::CrystalDisplayer* counter = nullptr;
  Engine::Text* amount = nullptr;
  Engine::Image* back = nullptr;

  CounterScene() {
    player = &SpawnParticipant<Participants::Player::Player>(*playerTemplate,
                                                             General::Team::PlayerTeam, {0, 0, 0});
    collector = &scene.CreateObject("Collector").AddComponent<Participants::CrystalCollector>();
    scene.BeginConstruction();
    Engine::GameObject& display = scene.CreateObject("Counter", &player->GetTransform());
    display.GetTransform().SetLocalPosition({0, 250, 0});
    amount = &scene.CreateObject("Amount", &display.GetTransform()).AddComponent<Engine::Text>();
    back = &scene.CreateObject("Back", &display.GetTransform()).AddComponent<Engine::Image>();
    counter = &display.AddComponent<Participants::CrystalDisplayer>();
    counter->SetAmount(amount);
    counter->SetCrystalBack(back);
    counter->SetCollector(collector);
    counter->SetParticipant(player);
    scene.EndConstruction();
    Step();
  }
  void Count(int n) {
    collector->CountChanged.Raise(n);
    StepSeconds(0.2);
  }
  float Height() const { return counter->GetTransform().LocalPosition().y; }
};

TEST(CrystalDisplayer, ClimbsAboveTwentyAndComesBackOnlyAtTwenty) {
  CounterScene s;
  s.Count(25);
  EXPECT_EQ(s.amount->GetText(), "25");
  EXPECT_FLOAT_EQ(s.Height(), 300.0f);
  s.Count(20);
  EXPECT_FLOAT_EQ(s.Height(), 250.0f);
  s.Count(25);
  s.Count(0);
  EXPECT_EQ(s.amount->GetText(), "0");
  EXPECT_FLOAT_EQ(s.Height(), 300.0f);
  s.Count(19);
  EXPECT_FLOAT_EQ(s.Height(), 300.0f);
}

TEST(CrystalDisplayer, HiddenFromDeathToRespawnAndForGoodAtTheFinish) {
  CounterScene s;
  EXPECT_TRUE(s.amount->Enabled());
  s.player->Die();
  EXPECT_FALSE(s.amount->Enabled());
  EXPECT_FALSE(s.back->Enabled());
  s.player->Respawn({0, 0, 0});
  EXPECT_TRUE(s.amount->Enabled());
  EXPECT_TRUE(s.back->Enabled());
  s.player->Finish(2);
  EXPECT_FALSE(s.amount->Enabled());
  EXPECT_FALSE(s.back->Enabled());
}

struct FootprintScene : GameTest::SpineScene {
  std::unique_ptr<Engine::Template> printTemplate =
      std::make_unique<Engine::TemplateOf<Participants::Footprint>>(
          "Footprint", [](Engine::Scene& s) -> Participants::Footprint& {
            Engine::GameObject& go = s.CreateObject("Footprint");
            auto& print = go.AddComponent<Participants::Footprint>();
            auto& sprite = go.AddComponent<Engine::SpriteRenderer>();
            sprite.SetSpriteName("Footprint");
            print.SetSprite(&sprite);
            return print;
          });
  Participants::FootprintController* feet = nullptr;
  Engine::Transform* left = nullptr;

  FootprintScene() {
    scene.BeginConstruction();
    auto& pools = scene.CreateObject("Pools").AddComponent<Pooling::PoolManager>();
    pools.SetParams({Pooling::PoolParams(printTemplate.get(), 1)});
    Engine::GameObject& body = scene.CreateObject("Body");
    body.GetTransform().SetRotation(Engine::Math::FromEuler({0, 90, 0}));
    left = &scene.CreateObject("LeftFoot", &body.GetTransform()).GetTransform();
    left->SetLocalPosition({-0.2f, 0, 0});
    feet = &body.AddComponent<Participants::FootprintController>();
    feet->SetLeftFoot(left);
    scene.EndConstruction();
    Step();
  }
  Participants::Footprint* Print() const { return scene.FindComponent<Participants::Footprint>(); }
};

TEST(Footprint, LeftInTheTeamColourAtTheFootFadedAndReturnedAfterItsLife) {
  FootprintScene s;
  s.feet->SetColor({1, 0, 0, 1});
  ASSERT_TRUE(s.feet->GetGameObject().SendMessage("SetLeftFootprint"));
  Participants::Footprint* print = s.Print();
  ASSERT_NE(print, nullptr);
  auto* sprite = print->GetComponent<Engine::SpriteRenderer>();
  EXPECT_FALSE(print->IsIdle());
  EXPECT_LT(glm::distance(print->GetTransform().Position(), s.left->Position()), 1e-5f);
  EXPECT_FLOAT_EQ(sprite->Color().r, 1.0f);
  s.StepSeconds(1.0);
  EXPECT_FLOAT_EQ(sprite->Color().a, 1.0f);
  s.StepSeconds(0.2);
  EXPECT_LT(sprite->Color().a, 1.0f);
  EXPECT_GT(sprite->Color().a, 0.0f);
  s.StepSeconds(0.2);
  EXPECT_TRUE(print->IsIdle());
}

TEST(Footprint, AReusedPrintShowsFullyOpaqueInTheNewColour) {
  FootprintScene s;
  s.feet->SetColor({1, 0, 0, 1});
  s.feet->SetLeftFootprint();
  s.StepSeconds(1.5);
  s.feet->SetColor({0, 0, 1, 1});
  s.feet->SetLeftFootprint();
  Participants::Footprint* print = s.Print();
  const Engine::Rgba c = print->GetComponent<Engine::SpriteRenderer>()->Color();
  EXPECT_FLOAT_EQ(c.a, 1.0f);
  EXPECT_FLOAT_EQ(c.b, 1.0f);
  EXPECT_FLOAT_EQ(c.r, 0.0f);
}

TEST(Footprint, WithoutAFootprintPoolTheWalkGoesOnAndSaysSoOnce) {
  Engine::LogCapture log;
  GameTest::SpineScene s;
  s.scene.BeginConstruction();
  s.scene.CreateObject("Pools").AddComponent<Pooling::PoolManager>();
  Engine::GameObject& body = s.scene.CreateObject("Body");
  auto& feet = body.AddComponent<Participants::FootprintController>();
  feet.SetLeftFoot(&s.scene.CreateObject("LeftFoot", &body.GetTransform()).GetTransform());
  s.scene.EndConstruction();
  s.Step();
  for (int step = 0; step < 3; ++step) EXPECT_NO_THROW(feet.SetLeftFootprint());
  EXPECT_EQ(log.Count("finds no Footprint pool"), 1u);
  EXPECT_EQ(s.scene.FindComponent<Participants::Footprint>(), nullptr);
}

}  // namespace
