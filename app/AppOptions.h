#pragma once
// The command line of shard-sprint.
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace App {

// The whole of `text` as a number of type T: no blanks, sign rules of from_chars, nothing left
// over. Shared by every command-line form so they refuse the same malformed values.
template <typename T>
bool ParseNumber(std::string_view text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

enum class Mode { Window, Headless, Screenshot, CheckContent, DumpChain };

struct AppOptions {
  // The range of each numeric option (the usage text states them).
  static constexpr int kMaxLevel = 2147483647;
  static constexpr int64_t kMaxFrames = 10'000'000;  // about 46 hours of game time
  static constexpr double kMaxSeconds = 100'000.0;
  static constexpr int kMaxLevels = 1000;
  static constexpr int kMaxSize = 8192;

  Mode mode = Mode::Window;
  std::filesystem::path ContentRoot;
  int Level = 0;                 // 0: the stored level
  std::optional<uint64_t> Seed;  // seeds the clock-seeded generators
  int64_t Frames = -1;           // headless/screenshot bound in frames (-1: none)
  double Seconds = -1.0;         // headless bound in game seconds (-1: none)
  int Levels = 0;                // headless levels in a row (0: one, with today's report)
  bool Autoplay = false;
  bool Idle = false;
  std::string ReportPath;  // headless JSON report
  std::string ScreenshotPath;
  int Width = 720;
  int Height = 1280;
  bool SizeGiven = false;  // --size was on the command line (the window uses it too)
  bool Fullscreen = false;
  int Threads = 0;       // job threads, the main one included (0: every usable core)
  bool Overlay = false;  // the designers' debug overlay from the first frame (F3 toggles)

  // Parses argv; on a malformed command line returns false with the reason in `error`.
  // --data-dir is read by the storage layer itself and skipped here.
  static bool Parse(int argc, char** argv, AppOptions& out, std::string& error);
  static const char* Usage();
};

}  // namespace App
