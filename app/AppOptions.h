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
  std::filesystem::path contentRoot;
  int level = 0;                 // 0: the stored level
  std::optional<uint64_t> seed;  // seeds the clock-seeded generators
  int64_t frames = -1;           // headless/screenshot bound in frames (-1: none)
  double seconds = -1.0;         // headless bound in game seconds (-1: none)
  int levels = 0;                // headless levels in a row (0: one, with today's report)
  bool autoplay = false;
  bool idle = false;
  std::string reportPath;  // headless JSON report
  std::string screenshotPath;
  int width = 720;
  int height = 1280;
  bool sizeGiven = false;  // --size was on the command line (the window uses it too)
  bool fullscreen = false;
  int threads = 0;       // job threads, the main one included (0: every usable core)
  bool overlay = false;  // the designers' debug overlay from the first frame (F3 toggles)

  // Parses argv; on a malformed command line returns false with the reason in `error`.
  // --data-dir is read by the storage layer itself and skipped here.
  static bool Parse(int argc, char** argv, AppOptions& out, std::string& error);
  static const char* Usage();
};

}  // namespace App
