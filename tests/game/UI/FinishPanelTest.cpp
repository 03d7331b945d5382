#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>

#include "engine/Animation/Animator.h"
#include "engine/Animation/AnimatorController.h"
#include "engine/Math/MathUtil.h"
#include "engine/UI/Text.h"
#include "game/General/LevelConditionController.h"
#include "game/UI/FinishPanel/FinishPanel.h"
#include "game/UI/FinishPanel/RaysRotator.h"
#include "tests/game/UI/UiFixture.h"

namespace {

struct PanelScene : GameTest::UiScene {
  General::LevelConditionController* level = nullptr;
  UI::FinishPanel::FinishPanel* panel = nullptr;
  UI::FinishPanel::RaysRotator* rays = nullptr;
  Engine::Animator* animator = nullptr;
  Engine::Text* text = nullptr;
  Engine::Image* image = nullptr;

  PanelScene() {
    level = &scene.CreateObject("Level").AddComponent<General::LevelConditionController>();
    auto controller = std::make_shared<Engine::AnimatorController>();
    controller->AddState(0, "Appear", {"Appear", 0.5f, false, {{"OnShowed", 1.0f, true}}});
    Engine::GameObject& root = scene.CreateObject("Panel");
    animator = &root.AddComponent<Engine::Animator>(controller);
    animator->SetEnabled(false);
    text = &scene.CreateObject("Text").AddComponent<Engine::Text>();
    image = &Box("Image", {0, 0}, {10, 10});
    rays =
        &Box("Rays", {0, 0}, {10, 10}).GetGameObject().AddComponent<UI::FinishPanel::RaysRotator>();
    rays->SetRotationSpeed(90.0f);
    rays->SetEnabled(false);
    panel = &root.AddComponent<UI::FinishPanel::FinishPanel>();
    panel->SetResultSprites({Engine::Sprite("First"), Engine::Sprite("Second"),
                             Engine::Sprite("Third"), Engine::Sprite("Fourth")});
    panel->SetResultText(text);
    panel->SetResultImage(image);
    panel->SetAnimator(animator);
    panel->SetRaysRotator(rays);
    panel->SetLevel(level);
    Step();
  }
  float RaysAngle() const { return Engine::Math::ToEuler(rays->GetTransform().LocalRotation()).z; }
};

struct PlaceCase {
  int place;
  const char* text;
  const char* sprite;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
  *os << "place " << c.place;
}

class FinishPanelPlaces : public testing::TestWithParam<PlaceCase> {};

TEST_P(FinishPanelPlaces, ShowsThePlaceAndItsPicture) {
  PanelScene s;
  s.panel->SetValues(GetParam().place);
  EXPECT_EQ(s.text->GetText(), GetParam().text);
  EXPECT_EQ(s.image->GetSprite().Name(), GetParam().sprite);
}

INSTANTIATE_TEST_SUITE_P(Places, FinishPanelPlaces,
                         testing::Values(PlaceCase{1, "YOU ARE 1st!", "First"},
                                         PlaceCase{2, "YOU ARE 2nd!", "Second"},
                                         PlaceCase{3, "YOU ARE 3rd!", "Third"},
                                         PlaceCase{4, "YOU ARE 4th!", "Fourth"}));

TEST(FinishPanel, PlacesOutsideOneToFourFailAndChangeNothing) {
  PanelScene s;
  s.text->SetText("before");
  for (int place : {0, 5, -1}) {
    try {
      s.panel->SetValues(place);
      ADD_FAILURE() << "place " << place << " was accepted";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "Invalid place number");
    }
  }
  EXPECT_EQ(s.text->GetText(), "before");
}

TEST(FinishPanel, AnInvalidPlaceFromTheLevelLeavesThePanelHidden) {
  PanelScene s;
  int others = 0;
  s.level->Finished.SubscribeFn([&](bool, int) { ++others; });
  s.level->Finished.Raise(false, 9);
  EXPECT_EQ(others, 1);
  EXPECT_FALSE(s.animator->Enabled());
}

TEST(FinishPanel, RaysSpinOnlyAfterTheAppearanceEndedThenAtAConstantRate) {
  PanelScene s;
  s.level->Finish(2);
  EXPECT_TRUE(s.animator->Enabled());
  EXPECT_EQ(s.text->GetText(), "YOU ARE 2nd!");
  s.Step(10);  // 0.2 s of a 0.5 s appearance
  EXPECT_FLOAT_EQ(s.RaysAngle(), 0.0f);
  EXPECT_FALSE(s.rays->Enabled());
  s.Step(16);
  EXPECT_TRUE(s.rays->Enabled());
  EXPECT_FALSE(s.animator->Enabled());
  const float a0 = s.RaysAngle();
  s.Step(10);
  const float a1 = s.RaysAngle();
  s.Step(10);
  const float a2 = s.RaysAngle();
  EXPECT_NEAR(a1 - a0, 18.0f, 0.01f);
  EXPECT_NEAR(a2 - a1, 18.0f, 0.01f);
}

TEST(FinishPanel, ReactsToTheFirstFinishOnly) {
  PanelScene s;
  s.level->Finished.Raise(true, 1);
  s.level->Finished.Raise(false, 3);
  EXPECT_EQ(s.text->GetText(), "YOU ARE 1st!");
}

}  // namespace
