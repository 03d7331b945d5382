// shard-sprint: the game in a window, the headless runner, screenshots and the content tools.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "app/AppOptions.h"
#include "app/Balance.h"
#include "app/GameSession.h"
#include "app/HeadlessRun.h"
#include "app/LevelSeries.h"
#include "app/MazeDrawing.h"
#include "autoplay/Autopilot.h"
#include "backend/AudioOutput.h"
#include "backend/Screenshot.h"
#include "backend/WindowLoop.h"
#include "content/ChainDump.h"
#include "content/ContentLoader.h"
#include "content/DebugOverlay.h"
#include "content/InterfaceTemplates.h"
#include "engine/Audio/SoundQueue.h"
#include "engine/Core/Log.h"
#include "engine/Jobs/Jobs.h"
#include "engine/Storage/DataFolder.h"
#include "game/General/LevelConditionController.h"
#include "game/General/SoundCues.h"
#include "game/UI/LevelCounter.h"

namespace {

constexpr int kExitContentBroken = 2;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 64;
constexpr double kFrameSeconds = 1.0 / 60.0;

bool LoadContent(const std::filesystem::path& root, Content::ContentSet& out) {
  Content::ContentReport report;
  const bool ok = Content::ContentLoader::Load(root, out, report);
  for (const auto& e : report.Errors()) std::printf("error: %s\n", e.ToString().c_str());
  for (const auto& w : report.Warnings()) std::printf("warning: %s\n", w.ToString().c_str());
  if (!ok)
    std::printf("%s: %zu error(s); the content cannot be used\n", root.string().c_str(),
                report.Errors().size());
  return ok;
}

int CheckContent(const std::filesystem::path& root) {
  Content::ContentSet content;
  if (!LoadContent(root, content)) return kExitContentBroken;
  size_t respawns = 0;
  size_t crystals = 0;
  for (const auto& m : content.Mazes) {
    respawns += m.Map.RespawnPoints().size();
    crystals += m.Map.CrystalPoints().size();
  }
  std::printf(
      "content ok: %zu levels, %zu maze templates (%zu respawn points, %zu crystal points), "
      "%zu monster templates, %zu environment kits, %zu pools, %d participants\n",
      content.Levels.size(), content.Mazes.size(), respawns, crystals, content.Monsters.size(),
      content.EnvironmentKits.size(), content.Pools.size(), content.ParticipantCount());
  return 0;
}

int DumpChain(const std::filesystem::path& root, int level) {
  Content::ContentSet data;
  Engine::Log::SetConsoleEnabled(false);
  if (!LoadContent(root, data)) return kExitContentBroken;
  const Content::GameContent content(std::move(data));
  std::fputs(Content::ChainDump::Dump(content, level).c_str(), stdout);
  return 0;
}

// The level the picture shows is the one on its label: the stored number has already moved on
// once the level finished, and before the first frame it still holds the default.
int ShownLevel(const Engine::Scene& scene) {
  const UI::LevelCounter* counter = scene.FindComponent<UI::LevelCounter>();
  return counter ? counter->Level() : 0;
}

bool WriteReport(const std::string& path, const std::string& json) {
  std::ofstream report(path, std::ios::binary | std::ios::trunc);
  report << json;
  report.close();
  if (!report) {
    std::fprintf(stderr, "shard-sprint: cannot write the report to %s\n", path.c_str());
    return false;
  }
  return true;
}

int RunHeadless(const App::AppOptions& options) {
  Engine::Log::SetConsoleMinimumLevel(Engine::LogLevel::Warning);
  auto session = App::GameSession::Create(options);
  if (!session) return kExitContentBroken;
  App::HeadlessRun::Settings settings;
  settings.FrameSeconds = kFrameSeconds;
  settings.Autoplay = options.Autoplay;
  settings.Idle = options.Idle;
  settings.Seed = options.Seed;
  int64_t frames = options.Frames;
  // Both bounds are checked when parsed, so this stays far inside int64_t.
  if (frames < 0 && options.Seconds >= 0.0) frames = int64_t(options.Seconds / kFrameSeconds + 0.5);
  // Unbounded runs stop by themselves: a demo race is over well within five minutes.
  if (frames < 0) frames = int64_t((options.Autoplay ? 300.0 : 60.0) / kFrameSeconds);
  settings.MaxFrames = frames;

  // Progress that could not be written is a failure (exit 1), even when the run itself went
  // well; the store has logged what failed and the summary line repeats it.
  if (options.Levels > 0) {
    const App::LevelSeriesResult series = App::LevelSeries::Run(
        *session, settings, options.Levels, [&](const App::HeadlessResult& result) {
          std::printf("headless: %s\n", result.Summary().c_str());
          std::fflush(stdout);
        });
    if (!options.ReportPath.empty() && !WriteReport(options.ReportPath, series.ToJson()))
      return kExitFailure;
    return series.AllStored() ? 0 : kExitFailure;
  }

  App::HeadlessRun run(*session, settings);
  const App::HeadlessResult& result = run.Run();
  std::printf("headless: %s\n", result.Summary().c_str());
  if (!options.ReportPath.empty() && !WriteReport(options.ReportPath, result.ToJson()))
    return kExitFailure;
  return result.Stored ? 0 : kExitFailure;
}

int RunScreenshot(const App::AppOptions& options) {
  Engine::Log::SetConsoleMinimumLevel(Engine::LogLevel::Warning);
  auto session = App::GameSession::Create(options);
  if (!session) return kExitContentBroken;
  Content::DebugOverlay::Install(session->GetScene(), options.Overlay);
  Backend::ScreenshotOptions shot;
  shot.FrameSeconds = kFrameSeconds;
  shot.Presenter.SpriteFolders.push_back((options.ContentRoot / "sprites").string());
  // The same pointer a finger would give, fed before every frame as the headless run does.
  std::unique_ptr<Autoplay::Autopilot> autopilot;
  if (options.Autoplay) autopilot = std::make_unique<Autoplay::Autopilot>(session->GetScene());
  shot.BeforeFrame = [&autopilot, &session](Engine::Scene&, int) {
    if (autopilot) autopilot->Step(session->Objects());
  };
  const auto result =
      Backend::RenderFramesToPng(session->GetScene(), int(options.Frames), options.Width,
                                 options.Height, options.ScreenshotPath, shot);
  if (!result.Ok) {
    std::fprintf(stderr, "shard-sprint: screenshot failed: %s\n", result.Error.c_str());
    return kExitFailure;
  }
  std::printf(
      "screenshot: %s (%dx%d, %lld frames, level %d), %.2f ms CPU per frame, "
      "%d draw calls in the last frame\n",
      options.ScreenshotPath.c_str(), options.Width, options.Height,
      static_cast<long long>(options.Frames), ShownLevel(session->GetScene()),
      result.AverageCpuMilliseconds, result.LastFrame.DrawCalls);
  return 0;
}

// Sound plays only in the window; without a device the game goes on silently after one line.
std::unique_ptr<Backend::AudioOutput> OpenSound(Engine::Scene& scene) {
  std::string why;
  auto sound = Backend::AudioOutput::Open(&General::SoundCues::Synthesize, why);
  if (!sound) {
    Engine::Log::Warning("sound: no audio device (" + why + "); playing silently");
    return nullptr;
  }
  scene.System<Engine::SoundQueue>().SetSink(&sound->GetMixer());
  Engine::Log::Info("sound: " + std::to_string(sound->SampleRate()) + " Hz, " +
                    std::to_string(sound->Channels()) + " channels on the " + sound->DriverName() +
                    " driver");
  return sound;
}

int RunWindow(const App::AppOptions& options) {
  auto session = App::GameSession::Create(options);
  if (!session) return kExitContentBroken;
  const std::unique_ptr<Backend::AudioOutput> sound = OpenSound(session->GetScene());
  Content::DebugOverlay::Install(session->GetScene(), options.Overlay);
  Backend::RunOptions run;
  run.Window.Title = "Shard Sprint";
  // A phone-shaped window unless asked otherwise: the game is authored for portrait first.
  run.Window.Width = options.SizeGiven ? options.Width : 600;
  run.Window.Height = options.SizeGiven ? options.Height : 960;
  run.Window.Fullscreen = options.Fullscreen;
  run.Presenter.SpriteFolders.push_back((options.ContentRoot / "sprites").string());
  run.FocusChanged = &Content::InterfaceTemplates::OnFocusChanged;
  run.Title = &Content::InterfaceTemplates::WindowTitle;
  // A bounded window run (smoke checks under a virtual display) closes by itself.
  if (options.Frames > 0) run.MaxFrames = uint64_t(options.Frames);
  std::unique_ptr<Autoplay::Autopilot> autopilot;
  if (options.Autoplay) {
    autopilot = std::make_unique<Autoplay::Autopilot>(session->GetScene());
    run.BeforeFrame = [&autopilot, &session](Engine::Scene&) {
      autopilot->Step(session->Objects());
    };
  }
  const auto result = Backend::RunWindow(session->GetScene(), run);
  session->GetScene().System<Engine::SoundQueue>().SetSink(nullptr);
  if (sound)
    Engine::Log::Info("sound: " + std::to_string(sound->GetMixer().Played()) + " effects played, " +
                      std::to_string(sound->GetMixer().Refused()) + " refused");
  if (result.ExitCode != 0) {
    std::fprintf(stderr, "shard-sprint: %s\n", result.Error.c_str());
    return kExitFailure;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
      // Every form of the command first, then the ranges its numbers take.
      const std::string_view usage = App::AppOptions::Usage();
      const size_t ranges = std::min(usage.find("ranges:"), usage.size());
      std::fwrite(usage.data(), 1, ranges, stdout);
      std::fputs(App::Balance::Usage(), stdout);
      std::fputs(App::MazeDrawing::Usage(), stdout);
      std::fwrite(usage.data() + ranges, 1, usage.size() - ranges, stdout);
      return 0;
    }
  if (App::MazeDrawing::Wanted(argc, argv)) return App::MazeDrawing::Run(argc, argv);
  // The balance batch has its own command line (its --levels is a range of levels).
  if (App::Balance::Wanted(argc, argv)) {
    App::BalanceOptions balance;
    std::string error;
    if (!App::Balance::Parse(argc, argv, balance, error)) {
      std::fprintf(stderr, "shard-sprint: %s\n%s", error.c_str(), App::Balance::Usage());
      return kExitUsage;
    }
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return App::Balance::Run(balance, ec ? std::filesystem::path(argv[0]) : self);
  }
  App::AppOptions options;
  std::string error;
  if (!App::AppOptions::Parse(argc, argv, options, error)) {
    std::fprintf(stderr, "shard-sprint: %s\n%s", error.c_str(), App::AppOptions::Usage());
    return kExitUsage;
  }
  // Only once the whole command line is known to be sound: a bad one touches no folder.
  if (!Engine::DataFolder::ApplyCommandLine(argc, argv)) return kExitUsage;
  // Before anything schedules a job: a balance batch runs many one-threaded games side by side.
  Engine::Jobs::SetWorkerCount(options.Threads);
  switch (options.mode) {
    case App::Mode::CheckContent:
      return CheckContent(options.ContentRoot);
    case App::Mode::DumpChain:
      return DumpChain(options.ContentRoot, options.Level);
    case App::Mode::Headless:
      return RunHeadless(options);
    case App::Mode::Screenshot:
      return RunScreenshot(options);
    case App::Mode::Window:
      return RunWindow(options);
  }
  return kExitUsage;
}
