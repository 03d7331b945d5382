// Plays the authored game scene through the real renderer and keeps a picture of each screen a
// player meets: the start screen, play with the joystick under the finger, the pause panel and
// the finish panel. The pictures go to $SHARD_SCREENSHOT_DIR (default /tmp/shard-screens) to be
// looked at; the test checks that each screen is up when its picture is taken. Without a display
// it runs itself again under a virtual X server.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "backend/Screenshot.h"
#include "content/ContentLoader.h"
#include "content/GameContent.h"
#include "content/GameScene.h"
#include "content/InterfaceTemplates.h"
#include "engine/Core/Log.h"
#include "engine/Core/Scene.h"
#include "engine/Input/Input.h"
#include "engine/Storage/SettingsStore.h"
#include "game/General/LevelConditionController.h"
#include "game/UI/FinishPanel/FinishPanel.h"
#include "game/UI/PausePanel.h"
#include "game/UI/Start/StartMenu.h"

namespace {

namespace fs = std::filesystem;

// A DISPLAY that is set but empty counts as no display.
bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

// Starts this same program again inside a virtual display, limited to the given tests. The
// variable in front of the command marks the child, so that it fails instead of starting yet
// another one if it still finds no display.
bool RunUnderXvfb(const std::string& filter) {
  // On Linux this link leads to the running program, whatever directory the test was started from.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string cmd = "SHARD_UNDER_XVFB=1 xvfb-run -a -s \"-screen 0 1280x720x24\" \"" + self +
                          "\" --gtest_filter=" + filter + " > /dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  // The value from system is a wait status, not an exit code. A shell that could not be started, a
  // child killed by a signal and a non-zero exit all count as failure.
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

fs::path ScreenshotDir() {
  const char* dir = std::getenv("SHARD_SCREENSHOT_DIR");
  fs::path out = dir && *dir ? fs::path(dir) : fs::path("/tmp/shard-screens");
  // Does nothing if the directory is already there, and throws if it cannot be made.
  fs::create_directories(out);
  return out;
}

// Found while active: a hidden object is not found by name.
struct Screens {
  Engine::GameObject* Start = nullptr;
  Engine::GameObject* Joystick = nullptr;
  Engine::GameObject* PauseButton = nullptr;
  Engine::GameObject* Pause = nullptr;
  Engine::GameObject* Finish = nullptr;
};

// A panel that is still growing does not count: it must be active along with its parents and have
// reached practically full scale.
bool Shown(const Engine::GameObject* go) {
  return go && go->ActiveInHierarchy() && go->GetTransform().LocalScale().x > 0.99f;
}

// Plays one session through four pictures, each going on from the state the last one left, so the
// order of the shots matters. A failed ASSERT ends this function only; the caller still goes on to
// the next size.
void Shoot(int width, int height, const std::string& suffix) {
  Content::ContentSet data;
  Content::ContentReport report;
  ASSERT_TRUE(Content::ContentLoader::Load(Content::ContentLoader::DefaultRoot(), data, report));
  const Content::GameContent content(std::move(data));
  Engine::Log::SetConsoleEnabled(false);

  // Declared after the content, which its builder holds by reference, so the scene is destroyed
  // first.
  Engine::Scene scene;
  scene.SetBuilder([&content](Engine::Scene& s) { Content::GameScene::Build(s, content); });
  scene.Load();
  // Looked up once, straight after loading, and used for every shot. The scene owns the objects,
  // so the pointers are good only while it lives.
  Screens screens;
  screens.Start = scene.Find("startScreen");
  screens.Joystick = scene.Find("Joystick");
  screens.PauseButton = scene.Find("PauseButtonContent");
  screens.Pause = scene.Find("PauseContent");
  screens.Finish = scene.Find("FinishContent");
  ASSERT_TRUE(screens.Start && screens.Joystick && screens.PauseButton && screens.Pause &&
              screens.Finish);
  const fs::path dir = ScreenshotDir();
  Backend::ScreenshotOptions options;
  options.Presenter.SpriteFolders.push_back(
      (Content::ContentLoader::DefaultRoot() / "sprites").string());
  // Captures the options by reference, so a BeforeFrame set between two shots applies to the next
  // one. Frame numbers start at 0 again in each shot.
  auto shot = [&](int frames, const char* name) {
    const Backend::ScreenshotResult r = Backend::RenderFramesToPng(
        scene, frames, width, height, (dir / (name + suffix + ".png")).string(), options);
    EXPECT_TRUE(r.Ok) << r.Error;
  };

  shot(30, "start");
  EXPECT_TRUE(screens.Start->ActiveInHierarchy());
  // Finding the prefix at position 0 means the title starts with it; the level number after it is
  // left open.
  EXPECT_EQ(Content::InterfaceTemplates::WindowTitle(scene).rfind("Shard Sprint - LEVEL ", 0), 0u);

  const Engine::Vec2 centre{float(width) * 0.5f, float(height) * 0.35f};
  // Press and release in frames 0 and 1 make a tap that leaves the start screen. From frame 60 the
  // pointer is held and drifts by (4, 2.5) a frame, reaching (116, 72.5) from its start at frame
  // 89, so the joystick is in use when the picture is taken.
  options.BeforeFrame = [&](Engine::Scene& s, int frame) {
    auto& input = s.System<Engine::Input>();
    if (frame == 0)
      input.SetPointer(true, {float(width) * 0.5f, float(height) * 0.5f});
    else if (frame == 1)
      input.SetPointer(false, {float(width) * 0.5f, float(height) * 0.5f});
    else if (frame == 60)
      input.SetPointer(true, centre);
    else if (frame > 60)
      input.SetPointer(true,
                       centre + Engine::Vec2(float(frame - 60) * 4.0f, float(frame - 60) * 2.5f));
  };
  shot(90, "play");
  EXPECT_FALSE(screens.Start->ActiveInHierarchy());
  EXPECT_TRUE(screens.Joystick->ActiveInHierarchy());
  EXPECT_TRUE(Shown(screens.PauseButton));

  // The finger is lifted first; losing the focus one frame later is what opens the pause panel.
  // The remaining frames let it grow to full scale.
  options.BeforeFrame = [&](Engine::Scene& s, int frame) {
    if (frame == 0) s.System<Engine::Input>().SetPointer(false, centre);
    if (frame == 1) Content::InterfaceTemplates::OnFocusChanged(s, false);
  };
  shot(40, "pause");
  EXPECT_TRUE(scene.FindComponent<UI::PausePanel>()->IsPaused());
  EXPECT_TRUE(Shown(screens.Pause));

  // Play is resumed before the level is finished at frame 30, which leaves 230 frames for the
  // finish panel to appear.
  options.BeforeFrame = [&](Engine::Scene& s, int frame) {
    if (frame == 0) s.FindComponent<UI::PausePanel>()->OnResumeClick();
    if (frame == 30) s.FindComponent<General::LevelConditionController>()->Finish(1);
  };
  shot(260, "finish");
  EXPECT_TRUE(Shown(screens.Finish));
  EXPECT_FALSE(screens.PauseButton->ActiveInHierarchy());
}

class InterfaceScreens : public testing::Test {
 protected:
  // The finish advances the stored level; a test must not move the player's own progress.
  void SetUp() override {
    const char* dir = std::getenv("SHARD_SPRINT_DATA_DIR");
    // Skipping in SetUp keeps the test body from running at all.
    if (!dir || !*dir) GTEST_SKIP() << "needs SHARD_SPRINT_DATA_DIR (ctest sets it)";
  }
};

TEST_F(InterfaceScreens, EachScreenIsUpWhenItsPictureIsTaken) {
  if (!HaveDisplay()) {
    if (std::getenv("SHARD_UNDER_XVFB")) FAIL() << "no display even under xvfb-run";
    // Without the tool there is no way to get a display, so the test is skipped rather than
    // failed.
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
    EXPECT_TRUE(RunUnderXvfb("InterfaceScreens.*")) << "failed under xvfb-run";
    // The child has already drawn and checked every screen.
    return;
  }
  Shoot(720, 1280, "-phone");
  Shoot(1280, 720, "-desktop");
}

}  // namespace
