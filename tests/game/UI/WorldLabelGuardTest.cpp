#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Render/Camera.h"
#include "engine/UI/WorldAnchor.h"
#include "game/UI/WorldLabelGuard.h"
#include "tests/engine/UI/UITestScene.h"

namespace {

using Box = UI::WorldLabelGuard::Box;

// A banner standing on the point (x, y): its lower edge's centre.
Box Banner(float x, float y, float w = 160.0f, float h = 80.0f) {
  return {{x - 0.5f * w, y}, {x + 0.5f * w, y + h}};
}

std::string Show(const Box& b) {
  std::string text = "[";
  text.append(std::to_string(b.Min.x)).append(",").append(std::to_string(b.Min.y)).append(" .. ");
  text.append(std::to_string(b.Max.x)).append(",").append(std::to_string(b.Max.y)).append("]");
  return text;
}

// The promises every arrangement keeps: sizes unchanged, no two banners overlapping, none on a
// kept-clear element, all on screen with the gap.
void ExpectReadable(const std::vector<Box>& asked, const std::vector<Box>& placed,
                    const std::vector<Box>& keepClear, Box screen, float gap) {
  ASSERT_EQ(asked.size(), placed.size());
  for (size_t i = 0; i < placed.size(); ++i) {
    const Box& b = placed[i];
    EXPECT_FLOAT_EQ(b.Max.x - b.Min.x, asked[i].Max.x - asked[i].Min.x) << i;
    EXPECT_FLOAT_EQ(b.Max.y - b.Min.y, asked[i].Max.y - asked[i].Min.y) << i;
    EXPECT_GE(b.Min.x, screen.Min.x + gap - 1e-3f) << i << " " << Show(b);
    EXPECT_LE(b.Max.x, screen.Max.x - gap + 1e-3f) << i << " " << Show(b);
    EXPECT_GE(b.Min.y, screen.Min.y + gap - 1e-3f) << i << " " << Show(b);
    EXPECT_LE(b.Max.y, screen.Max.y - gap + 1e-3f) << i << " " << Show(b);
    for (size_t j = i + 1; j < placed.size(); ++j)
      EXPECT_FALSE(b.Overlaps(placed[j]))
          << i << " and " << j << ": " << Show(b) << Show(placed[j]);
    for (const Box& keep : keepClear) EXPECT_FALSE(b.Overlaps(keep)) << i << " " << Show(b);
  }
}

const Box kPortrait{{0, 0}, {720, 1280}};
// The LEVEL pill and the progress bar under it, at the top centre.
const std::vector<Box> kHud{{{233, 1185}, {487, 1255}}, {{160, 1130}, {560, 1160}}};

TEST(WorldLabelGuard, ArrangedBannersStayReadable) {
  struct Case {
    const char* Name;
    std::vector<Box> Banners;
    std::vector<Box> KeepClear;
    Box Screen;
  };
  const Case cases[] = {
      {"four on one spot",
       {Banner(360, 600), Banner(360, 600), Banner(362, 598), Banner(358, 601)},
       kHud,
       kPortrait},
      {"cut off at both edges",
       {Banner(20, 500), Banner(700, 500), Banner(-90, 520)},
       kHud,
       kPortrait},
      {"under the LEVEL pill", {Banner(360, 1200), Banner(300, 1190)}, kHud, kPortrait},
      {"above the top and below the bottom",
       {Banner(500, 1400), Banner(100, -200)},
       kHud,
       kPortrait},
      {"more than fit across wrap into rows",
       {Banner(100, 700, 300), Banner(200, 700, 300), Banner(300, 700, 300), Banner(400, 700, 300)},
       kHud,
       kPortrait},
      {"nothing to keep clear", {Banner(10, 10), Banner(15, 15)}, {}, kPortrait},
  };
  const float gap = 8.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<Box> placed = c.Banners;
    UI::WorldLabelGuard::Arrange(placed, c.KeepClear, c.Screen, gap);
    ExpectReadable(c.Banners, placed, c.KeepClear, c.Screen, gap);
  }
}

TEST(WorldLabelGuard, BannersAlreadyClearStayWhereTheyAre) {
  const std::vector<Box> asked{Banner(150, 600), Banner(560, 640), Banner(360, 300)};
  std::vector<Box> placed = asked;
  UI::WorldLabelGuard::Arrange(placed, kHud, kPortrait, 8.0f);
  for (size_t i = 0; i < asked.size(); ++i) {
    EXPECT_FLOAT_EQ(placed[i].Min.x, asked[i].Min.x) << i;
    EXPECT_FLOAT_EQ(placed[i].Min.y, asked[i].Min.y) << i;
  }
}

// The guard looks through the scene again whenever objects come or go. A label it is hiding at that
// moment must still come back once it is clear, also when both happen in the same frame.
TEST(WorldLabelGuard, AHiddenLabelShowsAgainOnceClearWhenObjectsCameMeanwhile) {
  using Layout = EngineTest::UITestScene::Layout;
  EngineTest::UITestScene ui;                                      // 1000 x 2000
  ui.Scene.CreateObject("Camera").AddComponent<Engine::Camera>();  // at the origin, along +z
  Engine::RectTransform& pill = ui.Element("Pill", Layout{.Size = {300, 200}});
  Engine::RectTransform& label = ui.Element("Label", Layout{.Size = {120, 60}});
  Engine::GameObject& owner = ui.Scene.CreateObject("Owner");
  owner.GetTransform().SetPosition({0, 0, 10});  // straight ahead: on the pill
  ui.Scene.BeginConstruction();
  auto& anchor = owner.AddComponent<Engine::WorldAnchor>();
  anchor.SetElement(&label);
  ui.Scene.EndConstruction();
  auto& guard = ui.Scene.CreateObject("Guard").AddComponent<UI::WorldLabelGuard>();
  guard.SetKeepClear({&pill});

  ui.Step(2);
  ASSERT_TRUE(anchor.IsShown());
  ASSERT_EQ(label.GetTransform().LocalScale().x, 0.0f) << "covered: hidden";

  owner.GetTransform().SetPosition({2, 0, 10});  // off the pill, still on screen
  ui.Scene.CreateObject("Newcomer");
  ui.Step();
  ASSERT_TRUE(anchor.IsShown());
  EXPECT_EQ(label.GetTransform().LocalScale().x, 1.0f) << "clear: shown again";
}

}  // namespace
