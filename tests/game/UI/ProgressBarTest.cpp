/*
 * Checks a progress bar against the mazes of a level: where its cells sit, what it logs, the order
 * they light in and when its show clip starts. BarScene wires the level, the maze creator, one
 * portal per maze and the bar, but leaves Init to each test. Where events matter, a test calls
 * Init, steps one frame, then raises the level's or a portal's event by hand and reads the result
 * from the bar.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "engine/Animation/ClipPlayer.h"
#include "engine/Core/Log.h"
#include "game/General/LevelConditionController.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/UI/ProgressBar.h"
#include "game/UI/ProgressCell.h"
#include "tests/game/UI/UiFixture.h"

namespace {

struct BarScene : GameTest::UiScene {
  // Off and on sprites have different names, so a test can tell from the Image whether a cell is
  // lit. The bar gets this template as a raw pointer; BarScene owns it.
  std::unique_ptr<Engine::Template> CellTemplate =
      std::make_unique<Engine::TemplateOf<UI::ProgressCell>>(
          "Cell", [](Engine::Scene& s) -> UI::ProgressCell& {
            Engine::GameObject& go = s.CreateObject("Cell");
            go.AddComponent<Engine::RectTransform>();
            go.AddComponent<Engine::Image>().SetSprite(Engine::Sprite("CellOff"));
            auto& cell = go.AddComponent<UI::ProgressCell>();
            cell.SetActiveSprite(Engine::Sprite("CellOn"));
            return cell;
          });
  General::LevelConditionController* Level = nullptr;
  Mazes::MazeCreator* Creator = nullptr;
  std::vector<Mazes::Portals::Portal*> Portals;
  UI::ProgressBar* Bar = nullptr;
  Engine::ClipPlayer* Show = nullptr;

  explicit BarScene(int mazes) {
    Level = &Scene.CreateObject("Level").AddComponent<General::LevelConditionController>();
    Creator = &Scene.CreateObject("Mazes").AddComponent<Mazes::MazeCreator>();
    for (int i = 0; i < mazes; ++i) {
      // Only their Deactivated event matters here; kept inactive, they never start.
      Engine::GameObject& portal = Scene.CreateObject("Portal");
      portal.SetActive(false);
      // Both lists get the same portal, so index i in a test is entry i of the creator.
      Portals.push_back(&portal.AddComponent<Mazes::Portals::Portal>());
      Creator->PlayerPortals.push_back(Portals.back());
    }
    Engine::GameObject& go = Scene.CreateObject("Bar");
    go.GetTransform().SetParent(&Canvas->GetTransform(), false);
    go.AddComponent<Engine::RectTransform>();
    // No setter hands this player to the bar; it only shares the bar's object.
    Show =
        &go.AddComponent<Engine::ClipPlayer>(Engine::AnimationClip{"Show", 0.4f, false, {}}, false);
    Bar = &go.AddComponent<UI::ProgressBar>();
    Bar->SetLevel(Level);
    Bar->SetMazeCreator(Creator);
    Bar->SetCellPrefab(CellTemplate.get());
  }
  std::vector<float> CellXs() const {
    std::vector<float> xs;
    for (UI::ProgressCell* cell : Bar->Cells())
      xs.push_back(cell->GetComponent<Engine::RectTransform>()->AnchoredPosition().x);
    return xs;
  }
};

// Xs runs in cell order with 100 between neighbours: cell i of n sits at (i - (n - 1) / 2) * 100,
// so the first of 4 is at -150.
struct LayoutCase {
  int Mazes;
  std::vector<float> Xs;
};

// GoogleTest finds this by argument type, so it must stay in LayoutCase's namespace.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.Mazes << " mazes";
}

class ProgressBarLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(ProgressBarLayout, OneCellPerMazeCentredOnTheBar) {
  BarScene s(GetParam().Mazes);
  s.Bar->Init();
  EXPECT_EQ(s.CellXs(), GetParam().Xs);
}

INSTANTIATE_TEST_SUITE_P(Chains, ProgressBarLayout,
                         testing::Values(LayoutCase{0, {}}, LayoutCase{1, {0.0f}},
                                         LayoutCase{3, {-100.0f, 0.0f, 100.0f}},
                                         LayoutCase{4, {-150.0f, -50.0f, 50.0f, 150.0f}}));

TEST(ProgressBar, LogsAroundTheCreation) {
  // Must exist before Init runs, or the lines would go by uncaptured.
  Engine::LogCapture log;
  BarScene s(2);
  s.Bar->Init();
  EXPECT_TRUE(log.Contains("Start progress bar creating"));
  EXPECT_TRUE(log.Contains("Stop progress bar creating"));
}

TEST(ProgressBar, CellsLightLeftToRightOncePerPortal) {
  BarScene s(3);
  s.Bar->Init();
  s.Step();
  // The last maze's portal closing first still lights the leftmost cell.
  s.Portals[2]->Deactivated.Raise(*s.Portals[2]);
  // A repeat from the same portal must not count: progress stays 1 and the second cell stays dark.
  s.Portals[2]->Deactivated.Raise(*s.Portals[2]);
  EXPECT_EQ(s.Bar->Progress(), 1);
  EXPECT_TRUE(s.Bar->Cells()[0]->IsActive());
  EXPECT_FALSE(s.Bar->Cells()[1]->IsActive());
  EXPECT_EQ(s.Bar->Cells()[0]->GetComponent<Engine::Image>()->GetSprite().Name(), "CellOn");
  // The second distinct portal lights the second cell, although its own index is 0.
  s.Portals[0]->Deactivated.Raise(*s.Portals[0]);
  EXPECT_TRUE(s.Bar->Cells()[1]->IsActive());
  EXPECT_FALSE(s.Bar->Cells()[2]->IsActive());
}

TEST(ProgressBar, ShowsWhenTheLevelBeginsOnlyOnce) {
  BarScene s(2);
  s.Bar->Init();
  s.Step();
  EXPECT_FALSE(s.Show->IsPlaying());
  s.Level->Begin();
  EXPECT_TRUE(s.Show->IsPlaying());
  // Begin is raised once here; that no handler remains on Begun is what rules out a second show.
  EXPECT_EQ(s.Level->Begun.Count(), 0u);
}

}  // namespace
