// Renders the demo scene through the real window backend (a hidden SDL window, GL 3.3 or GLES 3.0
// on Mesa) and looks at the picture. Without a display the test runs itself again under a virtual
// X server.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "backend/Screenshot.h"
#include "backend/WindowLoop.h"
#include "demo/DemoScene.h"
#include "engine/Core/Scene.h"
#include "engine/UI/Canvas.h"
#include "engine/UI/Image.h"
#include "engine/UI/RectTransform.h"
#include "engine/UI/Text.h"
#include "tests/backend/VirtualDisplay.h"

namespace {

using Demo::DemoScene;
using Engine::Rgba;
using Testing::DisplayPlan;
using Testing::PlanDisplay;

float Hue(float r, float g, float b) {
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  if (mx - mn < 1e-4f) return 0.0f;
  float h;
  if (mx == r)
    h = std::fmod((g - b) / (mx - mn), 6.0f);
  else if (mx == g)
    h = (b - r) / (mx - mn) + 2.0f;
  else
    h = (r - g) / (mx - mn) + 4.0f;
  h *= 60.0f;
  return h < 0.0f ? h + 360.0f : h;
}

// Pixels of a saturated colour close in hue to `c`: lighting changes brightness, not hue.
size_t CountHue(const std::vector<uint8_t>& rgba, Rgba c) {
  const float target = Hue(c.R, c.G, c.B);
  size_t n = 0;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const float r = rgba[i] / 255.0f, g = rgba[i + 1] / 255.0f, b = rgba[i + 2] / 255.0f;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    if (mx < 0.3f || (mx - mn) / mx < 0.55f) continue;
    const float d = std::abs(Hue(r, g, b) - target);
    if (std::min(d, 360.0f - d) < 12.0f) ++n;
  }
  return n;
}

// Pixels within a small distance of a pale colour (the lit floor is its colour give or take).
size_t CountNear(const std::vector<uint8_t>& rgba, Rgba c, float tolerance) {
  size_t n = 0;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const float dr = rgba[i] / 255.0f - c.R, dg = rgba[i + 1] / 255.0f - c.G,
                db = rgba[i + 2] / 255.0f - c.B;
    if (std::sqrt(dr * dr + dg * dg + db * db) < tolerance) ++n;
  }
  return n;
}

TEST(Screenshot, DemoSceneShowsFloorAndTeamColours) {
  const DisplayPlan plan = PlanDisplay("Screenshot.DemoSceneShowsFloorAndTeamColours");
  if (plan == DisplayPlan::Skip) GTEST_SKIP() << "neither a display nor xvfb-run";
  if (plan == DisplayPlan::Delegated) return;
  Engine::Scene scene;
  DemoScene::Build(scene);
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("shard_backend_" + std::to_string(getpid()) + ".png"))
                               .string();
  const int w = 360, h = 640;
  const auto result = Backend::RenderFramesToPng(scene, 30, w, h, path);
  ASSERT_TRUE(result.Ok) << result.Error;

  int fw = 0, fh = 0, channels = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &fw, &fh, &channels, 4);
  ASSERT_NE(pixels, nullptr) << "the PNG does not read back";
  std::vector<uint8_t> rgba(pixels, pixels + static_cast<size_t>(fw) * fh * 4);
  stbi_image_free(pixels);
  std::filesystem::remove(path);
  EXPECT_EQ(fw, w);
  EXPECT_EQ(fh, h);
  EXPECT_EQ(rgba, result.Rgba);

  // Not blank: many distinct colours.
  std::vector<bool> seen(1 << 15, false);
  size_t distinct = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    const size_t key = (rgba[i] >> 3) << 10 | (rgba[i + 1] >> 3) << 5 | (rgba[i + 2] >> 3);
    if (!seen[key]) {
      seen[key] = true;
      ++distinct;
    }
  }
  EXPECT_GT(distinct, 200u);

  const size_t total = static_cast<size_t>(w) * h;
  EXPECT_GT(CountNear(rgba, DemoScene::FloorColor(), 0.08f), total / 5) << "floor";
  for (int team = 0; team < 4; ++team)
    EXPECT_GT(CountHue(rgba, DemoScene::TeamColor(team)), 60u) << "team " << team;
}

TEST(Screenshot, StressFrameStaysWithinTheDrawCallBudget) {
  const DisplayPlan plan = PlanDisplay("Screenshot.StressFrameStaysWithinTheDrawCallBudget");
  if (plan == DisplayPlan::Skip) GTEST_SKIP() << "neither a display nor xvfb-run";
  if (plan == DisplayPlan::Delegated) return;
  Engine::Scene small;
  Demo::DemoOptions few = DemoScene::Stress();
  few.Walls = 20;
  few.Crystals = 10;
  few.Monsters = 1;
  DemoScene::Build(small, few);
  const auto a = Backend::RenderFramesToPng(small, 3, 320, 240, "");
  ASSERT_TRUE(a.Ok) << a.Error;

  Engine::Scene stress;
  DemoScene::Build(stress, DemoScene::Stress());
  const auto b = Backend::RenderFramesToPng(stress, 3, 320, 240, "");
  ASSERT_TRUE(b.Ok) << b.Error;
  EXPECT_LT(b.LastFrame.DrawCalls, 60);
  // Ten times the walls and crystals and six times the monsters cost only the five extra cones.
  EXPECT_LE(b.LastFrame.DrawCalls, a.LastFrame.DrawCalls + 5);
  EXPECT_GT(b.LastFrame.MeshInstances, 400);
}

TEST(WindowLoop, RunsTheSceneAtTheDisplayAndReturns) {
  const DisplayPlan plan = PlanDisplay("WindowLoop.RunsTheSceneAtTheDisplayAndReturns");
  if (plan == DisplayPlan::Skip) GTEST_SKIP() << "neither a display nor xvfb-run";
  if (plan == DisplayPlan::Delegated) return;
  Engine::Scene scene;
  DemoScene::Build(scene);
  Backend::RunOptions options;
  options.Window.Width = 480;
  options.Window.Height = 320;
  options.Window.Vsync = false;
  options.MaxFrames = 5;
  int before = 0;
  uint64_t framesSeenBefore = 0;
  options.BeforeFrame = [&](Engine::Scene& s) {
    ++before;
    framesSeenBefore = s.GetTime().FrameCount();
  };
  int titles = 0;
  options.Title = [&](const Engine::Scene&) {
    ++titles;
    return std::string("Shard Sprint - LEVEL 3");
  };
  const auto result = Backend::RunWindow(scene, options);
  EXPECT_EQ(result.ExitCode, 0) << result.Error;
  EXPECT_EQ(result.Frames, 5u);
  EXPECT_EQ(before, 5);
  EXPECT_EQ(framesSeenBefore, 4u) << "the hook runs before the frame it prepares";
  // Once for the load, then twice a second: five frames of at most 0.1 s each allow two reads.
  EXPECT_GE(titles, 1);
  EXPECT_LE(titles, 2);
  EXPECT_EQ(scene.GetTime().FrameCount(), 5u);
  EXPECT_GT(result.LastFrame.DrawCalls, 0);
}

// The finish rays spin: an element turned by its transform must be drawn turned, at its own size,
// not as the box around it.
TEST(Screenshot, TurnedInterfaceElementsAreDrawnTurned) {
  const DisplayPlan plan = PlanDisplay("Screenshot.TurnedInterfaceElementsAreDrawnTurned");
  if (plan == DisplayPlan::Skip) GTEST_SKIP() << "neither a display nor xvfb-run";
  if (plan == DisplayPlan::Delegated) return;
  const int size = 256;
  auto redAt = [&](const std::vector<uint8_t>& rgba, int x, int yUp) {
    const size_t i = (static_cast<size_t>(size - 1 - yUp) * size + static_cast<size_t>(x)) * 4;
    return rgba[i] > 200 && rgba[i + 1] < 60 && rgba[i + 2] < 60;
  };
  for (const float degrees : {0.0f, 90.0f, 45.0f}) {
    Engine::Scene scene;
    Engine::GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<Engine::Canvas>().SetScaleMode(Engine::CanvasScaleMode::ConstantPixelSize);
    Engine::GameObject& bar = scene.CreateObject("Bar");
    bar.GetTransform().SetParent(&canvas.GetTransform(), false);
    auto& rect = bar.AddComponent<Engine::RectTransform>();
    rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect.SetSizeDelta({200.0f, 16.0f});
    bar.AddComponent<Engine::Image>().SetColor({1.0f, 0.0f, 0.0f, 1.0f});
    bar.GetTransform().SetLocalEulerAngles({0.0f, 0.0f, degrees});
    const auto r = Backend::RenderFramesToPng(scene, 2, size, size, "");
    ASSERT_TRUE(r.Ok) << r.Error;
    const float a = degrees * 0.017453292f;
    const int c = size / 2;
    // 80 pixels out along the bar is on it; 80 pixels out across it is not.
    EXPECT_TRUE(redAt(r.Rgba, c + int(std::lround(80.0f * std::cos(a))),
                      c + int(std::lround(80.0f * std::sin(a)))))
        << degrees;
    EXPECT_FALSE(redAt(r.Rgba, c - int(std::lround(80.0f * std::sin(a))),
                       c + int(std::lround(80.0f * std::cos(a)))))
        << degrees;
  }
}

// A panel popping in scales its content: the text on it shrinks with it, as its box does.
TEST(Screenshot, TextScalesWithItsElement) {
  const DisplayPlan plan = PlanDisplay("Screenshot.TextScalesWithItsElement");
  if (plan == DisplayPlan::Skip) GTEST_SKIP() << "neither a display nor xvfb-run";
  if (plan == DisplayPlan::Delegated) return;
  const int w = 512, h = 128;
  // Columns holding white ink.
  auto inkWidth = [&](float scale) {
    Engine::Scene scene;
    Engine::GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<Engine::Canvas>().SetScaleMode(Engine::CanvasScaleMode::ConstantPixelSize);
    Engine::GameObject& panel = scene.CreateObject("Panel");
    panel.GetTransform().SetParent(&canvas.GetTransform(), false);
    panel.AddComponent<Engine::RectTransform>().SetSizeDelta({400.0f, 100.0f});
    panel.GetTransform().SetLocalScale({scale, scale, 1.0f});
    Engine::GameObject& label = scene.CreateObject("Label");
    label.GetTransform().SetParent(&panel.GetTransform(), false);
    auto& rect = label.AddComponent<Engine::RectTransform>();
    rect.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    rect.SetSizeDelta({0.0f, 0.0f});
    auto& text = label.AddComponent<Engine::Text>();
    text.SetText("WWWWW");
    text.SetFontSize(60.0f);
    text.SetColor({1.0f, 1.0f, 1.0f, 1.0f});
    const auto r = Backend::RenderFramesToPng(scene, 2, w, h, "");
    EXPECT_TRUE(r.Ok) << r.Error;
    int first = w, last = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t i = (static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4;
        if (r.Ok && r.Rgba[i] > 200 && r.Rgba[i + 1] > 200 && r.Rgba[i + 2] > 200) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
    return last - first + 1;
  };
  const int full = inkWidth(1.0f);
  const int half = inkWidth(0.5f);
  ASSERT_GT(full, 100);
  EXPECT_NEAR(half, full / 2, full / 10);
}

TEST(Screenshot, RefusesUnusableSizes) {
  Engine::Scene scene;
  for (auto [w, h] : {std::pair{0, 100}, std::pair{100, -1}, std::pair{9000, 10}}) {
    const auto r = Backend::RenderFramesToPng(scene, 1, w, h, "");
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Error.empty());
  }
}

// With no display and no session folder at all, a picture that renders comes with nothing on
// stderr: the libraries below must not be sent probing for a desktop that cannot be there. The
// run happens in a child of this program with those variables removed; a machine that cannot
// render offscreen without a display skips.
TEST(Screenshot, WithoutADisplayARunThatWorksPrintsNoError) {
  if (std::getenv("SHARD_QUIET_CHILD")) {
    Engine::Scene scene;
    DemoScene::Build(scene);
    if (Backend::RenderFramesToPng(scene, 2, 64, 64, "").Ok) std::printf("rendered offscreen\n");
    return;
  }
  const auto dir = std::filesystem::temp_directory_path();
  const std::string tag = std::to_string(getpid());
  const auto out = dir / ("shard_quiet_out_" + tag), err = dir / ("shard_quiet_err_" + tag);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string cmd =
      // The child checks what the libraries print. Under AddressSanitizer its leak check stays off:
      // the offscreen GL stack leaves a few bytes in modules it has unloaded by exit, which the
      // leak checker can neither name nor match to a suppression; the in-process screenshot tests
      // keep the leak check on everything of ours.
      "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER SHARD_QUIET_CHILD=1 "
      "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
      "\"" +
      self + "\" --gtest_filter=Screenshot.WithoutADisplayARunThatWorksPrintsNoError > \"" +
      out.string() + "\" 2> \"" + err.string() + "\"";
  const int status = std::system(cmd.c_str());
  auto slurp = [](const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string printed = slurp(out), complaints = slurp(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << printed << complaints;
  if (printed.find("rendered offscreen") == std::string::npos)
    GTEST_SKIP() << "no offscreen GL without a display on this machine";
  EXPECT_EQ(complaints, "");
}

}  // namespace
