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
  std::unique_ptr<Engine::Template> cellTemplate =
      std::make_unique<Engine::TemplateOf<UI::ProgressCell>>(
          "Cell", [](Engine::Scene& s) -> UI::ProgressCell& {
            Engine::GameObject& go = s.CreateObject("Cell");
            go.AddComponent<Engine::RectTransform>();
            go.AddComponent<Engine::Image>().SetSprite(Engine::Sprite("CellOff"));
            auto& cell = go.AddComponent<UI::ProgressCell>();
            cell.SetActiveSprite(Engine::Sprite("CellOn"));
            return cell;
          });
  General::LevelConditionController* level = nullptr;
  Mazes::MazeCreator* creator = nullptr;
  std::vector<Mazes::Portals::Portal*> portals;
  UI::ProgressBar* bar = nullptr;
  Engine::ClipPlayer* show = nullptr;

  explicit BarScene(int mazes) {
    level = &scene.CreateObject("Level").AddComponent<General::LevelConditionController>();
    creator = &scene.CreateObject("Mazes").AddComponent<Mazes::MazeCreator>();
    for (int i = 0; i < mazes; ++i) {
      // Only their Deactivated event matters here; kept inactive, they never start.
      Engine::GameObject& portal = scene.CreateObject("Portal");
      portal.SetActive(false);
      portals.push_back(&portal.AddComponent<Mazes::Portals::Portal>());
      creator->PlayerPortals.push_back(portals.back());
    }
    Engine::GameObject& go = scene.CreateObject("Bar");
    go.GetTransform().SetParent(&canvas->GetTransform(), false);
    go.AddComponent<Engine::RectTransform>();
    show =
        &go.AddComponent<Engine::ClipPlayer>(Engine::AnimationClip{"Show", 0.4f, false, {}}, false);
    bar = &go.AddComponent<UI::ProgressBar>();
    bar->SetLevel(level);
    bar->SetMazeCreator(creator);
    bar->SetCellPrefab(cellTemplate.get());
  }
  std::vector<float> CellXs() const {
    std::vector<float> xs;
    for (UI::ProgressCell* cell : bar->Cells())
      xs.push_back(cell->GetComponent<Engine::RectTransform>()->AnchoredPosition().x);
    return xs;
  }
};

struct LayoutCase {
  int mazes;
  std::vector<float> xs;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.mazes << " mazes";
}

class ProgressBarLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(ProgressBarLayout, OneCellPerMazeCentredOnTheBar) {
  BarScene s(GetParam().mazes);
  s.bar->Init();
  EXPECT_EQ(s.CellXs(), GetParam().xs);
}

INSTANTIATE_TEST_SUITE_P(Chains, ProgressBarLayout,
                         testing::Values(LayoutCase{0, {}}, LayoutCase{1, {0.0f}},
                                         LayoutCase{3, {-100.0f, 0.0f, 100.0f}},
                                         LayoutCase{4, {-150.0f, -50.0f, 50.0f, 150.0f}}));

TEST(ProgressBar, LogsAroundTheCreation) {
  Engine::LogCapture log;
  BarScene s(2);
  s.bar->Init();
  EXPECT_TRUE(log.Contains("Start progress bar creating"));
  EXPECT_TRUE(log.Contains("Stop progress bar creating"));
}

TEST(ProgressBar, CellsLightLeftToRightOncePerPortal) {
  BarScene s(3);
  s.bar->Init();
  s.Step();
  // The last maze's portal closing first still lights the leftmost cell.
  s.portals[2]->Deactivated.Raise(*s.portals[2]);
  s.portals[2]->Deactivated.Raise(*s.portals[2]);
  EXPECT_EQ(s.bar->Progress(), 1);
  EXPECT_TRUE(s.bar->Cells()[0]->IsActive());
  EXPECT_FALSE(s.bar->Cells()[1]->IsActive());
  EXPECT_EQ(s.bar->Cells()[0]->GetComponent<Engine::Image>()->GetSprite().Name(), "CellOn");
  s.portals[0]->Deactivated.Raise(*s.portals[0]);
  EXPECT_TRUE(s.bar->Cells()[1]->IsActive());
  EXPECT_FALSE(s.bar->Cells()[2]->IsActive());
}

TEST(ProgressBar, ShowsWhenTheLevelBeginsOnlyOnce) {
  BarScene s(2);
  s.bar->Init();
  s.Step();
  EXPECT_FALSE(s.show->IsPlaying());
  s.level->Begin();
  EXPECT_TRUE(s.show->IsPlaying());
  EXPECT_EQ(s.level->Begun.Count(), 0u);
}

}  // namespace
