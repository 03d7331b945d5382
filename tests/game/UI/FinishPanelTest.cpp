/*
 * Checks how the finish panel turns a place into a text, a picture and an appearance animation
 * followed by turning rays. PanelScene builds the panel by hand and connects it to a level, whose
 * Finished event starts the appearance. Some tests set the place on the panel directly, others go
 * through the level to cover the event and its timing.
 */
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
  General::LevelConditionController* Level = nullptr;
  UI::FinishPanel::FinishPanel* Panel = nullptr;
  UI::FinishPanel::RaysRotator* Rays = nullptr;
  Engine::Animator* Animator = nullptr;
  Engine::Text* Text = nullptr;
  Engine::Image* Image = nullptr;

  PanelScene() {
    Level = &Scene.CreateObject("Level").AddComponent<General::LevelConditionController>();
    auto controller = std::make_shared<Engine::AnimatorController>();
    // The clip lasts 0.5 s and does not loop. The event's 1.0 is a fraction of the clip, so
    // OnShowed fires at its end.
    controller->AddState(0, "Appear", {"Appear", 0.5f, false, {{"OnShowed", 1.0f, true}}});
    Engine::GameObject& root = Scene.CreateObject("Panel");
    Animator = &root.AddComponent<Engine::Animator>(controller);
    // Animator and rays both start disabled, because the tests read their enabled state as the
    // sign of how far the panel has got.
    Animator->SetEnabled(false);
    Text = &Scene.CreateObject("Text").AddComponent<Engine::Text>();
    Image = &Box("Image", {0, 0}, {10, 10});
    Rays =
        &Box("Rays", {0, 0}, {10, 10}).GetGameObject().AddComponent<UI::FinishPanel::RaysRotator>();
    Rays->SetRotationSpeed(90.0f);
    Rays->SetEnabled(false);
    Panel = &root.AddComponent<UI::FinishPanel::FinishPanel>();
    // The order is the order of places: place 1 takes the first sprite.
    Panel->SetResultSprites({Engine::Sprite("First"), Engine::Sprite("Second"),
                             Engine::Sprite("Third"), Engine::Sprite("Fourth")});
    Panel->SetResultText(Text);
    Panel->SetResultImage(Image);
    Panel->SetAnimator(Animator);
    Panel->SetRaysRotator(Rays);
    Panel->SetLevel(Level);
    Step();
  }
  float RaysAngle() const { return Engine::Math::ToEuler(Rays->GetTransform().LocalRotation()).z; }
};

struct PlaceCase {
  int Place;
  const char* Text;
  const char* Sprite;
};

// GoogleTest finds this by overload lookup and prints it for a failing case, in place of the raw
// bytes of the struct.
void PrintTo(const PlaceCase& c, std::ostream* os) {
  *os << "place " << c.Place;
}

class FinishPanelPlaces : public testing::TestWithParam<PlaceCase> {};

TEST_P(FinishPanelPlaces, ShowsThePlaceAndItsPicture) {
  PanelScene s;
  s.Panel->SetValues(GetParam().Place);
  EXPECT_EQ(s.Text->GetText(), GetParam().Text);
  EXPECT_EQ(s.Image->GetSprite().Name(), GetParam().Sprite);
}

INSTANTIATE_TEST_SUITE_P(Places, FinishPanelPlaces,
                         testing::Values(PlaceCase{1, "YOU ARE 1st!", "First"},
                                         PlaceCase{2, "YOU ARE 2nd!", "Second"},
                                         PlaceCase{3, "YOU ARE 3rd!", "Third"},
                                         PlaceCase{4, "YOU ARE 4th!", "Fourth"}));

TEST(FinishPanel, PlacesOutsideOneToFourFailAndChangeNothing) {
  PanelScene s;
  s.Text->SetText("before");
  for (int place : {0, 5, -1}) {
    try {
      s.Panel->SetValues(place);
      // Reached only when SetValues did not throw.
      ADD_FAILURE() << "place " << place << " was accepted";
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "Invalid place number");
    }
  }
  // The old text surviving all three calls shows that the place is checked before anything is
  // written.
  EXPECT_EQ(s.Text->GetText(), "before");
}

TEST(FinishPanel, AnInvalidPlaceFromTheLevelLeavesThePanelHidden) {
  PanelScene s;
  int others = 0;
  // This subscriber shows that the panel's refusal of place 9 neither escapes from Raise nor keeps
  // the event from others.
  s.Level->Finished.SubscribeFn([&](bool, int) { ++others; });
  s.Level->Finished.Raise(false, 9);
  EXPECT_EQ(others, 1);
  EXPECT_FALSE(s.Animator->Enabled());
}

TEST(FinishPanel, RaysSpinOnlyAfterTheAppearanceEndedThenAtAConstantRate) {
  PanelScene s;
  s.Level->Finish(2);
  EXPECT_TRUE(s.Animator->Enabled());
  EXPECT_EQ(s.Text->GetText(), "YOU ARE 2nd!");
  s.Step(10);  // 0.2 s of a 0.5 s appearance
  EXPECT_FLOAT_EQ(s.RaysAngle(), 0.0f);
  EXPECT_FALSE(s.Rays->Enabled());
  // 26 frames in all, 0.52 s, which is just past the end of the clip.
  s.Step(16);
  EXPECT_TRUE(s.Rays->Enabled());
  EXPECT_FALSE(s.Animator->Enabled());
  const float a0 = s.RaysAngle();
  s.Step(10);
  const float a1 = s.RaysAngle();
  s.Step(10);
  const float a2 = s.RaysAngle();
  // Ten frames of 0.02 s at 90 degrees a second make 18 degrees. The total stays small enough that
  // the angle does not wrap around.
  EXPECT_NEAR(a1 - a0, 18.0f, 0.01f);
  EXPECT_NEAR(a2 - a1, 18.0f, 0.01f);
}

TEST(FinishPanel, ReactsToTheFirstFinishOnly) {
  PanelScene s;
  s.Level->Finished.Raise(true, 1);
  // A later result must not overwrite the one already on show.
  s.Level->Finished.Raise(false, 3);
  EXPECT_EQ(s.Text->GetText(), "YOU ARE 1st!");
}

}  // namespace
