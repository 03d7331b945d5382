/*
 * Turns the command line into one AppOptions value, or into a single error message for the first
 * thing found wrong. Parse walks the arguments once, storing plain options directly and keeping
 * the mode switches in local flags, with numeric values going through ParseInRange except for the
 * two halves of --size. Rules that involve several options are checked only after the walk, so the
 * order in which options are typed does not matter. The mode is settled last, and stays Window
 * when no mode option was given.
 */
#include "app/AppOptions.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "content/ContentLoader.h"

namespace App {
namespace {

// The whole text as a number in [low, high], or an error naming the option and the range. Only
// finite values inside the range come out, so nothing later casts NaN, infinity or 1e308.
template <typename T>
bool ParseInRange(std::string_view option, std::string_view text, T low, T high,
                  std::string_view unit, T& out, std::string& error) {
  T value{};
  bool ok = ParseNumber(text, value);
  // from_chars accepts "inf" and "nan" for floating types, so a successful parse alone does not
  // prove the value is finite.
  if constexpr (std::is_floating_point_v<T>) ok = ok && std::isfinite(value);
  if (ok && low <= value && value <= high) {
    out = value;
    return true;
  }
  auto show = [](T v) {
    if constexpr (std::is_floating_point_v<T>) {
      char shown[32];
      // %g keeps the bounds short: 100000.0 shows as 100000, where std::to_string would add six
      // decimals.
      std::snprintf(shown, sizeof shown, "%g", double(v));
      return std::string(shown);
    } else {
      return std::to_string(v);
    }
  };
  error = std::string(option) + " needs " + std::string(unit) + " from " + show(low) + " to " +
          show(high) + ", not '" + std::string(text) + "'";
  return false;
}

}  // namespace

// The ranges are typed out by hand, so a change to the kMax constants or to the thread limit in
// Parse has to be repeated here.
const char* AppOptions::Usage() {
  return "usage: shard-sprint [--level N] [--seed S] [--data-dir DIR] [--content DIR] "
         "[--fullscreen]\n"
         "                    [--size WxH] [--autoplay] [--overlay] [--frames N]\n"
         "       shard-sprint --headless [--autoplay | --idle] [--frames N | --seconds S]\n"
         "                    [--report FILE] [--level N] [--seed S] [--levels COUNT]\n"
         "       shard-sprint --screenshot OUT.png --frames N [--level L] [--seed S] [--autoplay]\n"
         "                    [--size WxH] [--overlay]\n"
         "       any mode that plays also takes [--threads N] (0: every usable core)\n"
         "       shard-sprint --check-content [--content DIR]\n"
         "       shard-sprint --dump-chain --level N [--content DIR]\n"
         "ranges: --level 1 to 2147483647; --seed 0 to 18446744073709551615;\n"
         "        --frames 0 to 10000000 (1 to 10000000 with --screenshot); --seconds 0 to "
         "100000;\n"
         "        --size 1 to 8192 each way; --levels 1 to 1000 (with --headless --autoplay: "
         "COUNT\n"
         "        levels in a row, each bounded by --frames or --seconds, the report a list)\n"
         "        --threads 0 to 1024; --data-dir must not be empty\n";
}

bool AppOptions::Parse(int argc, char** argv, AppOptions& out, std::string& error) {
  // Starts from the defaults, so nothing from an earlier call survives. After a false return the
  // options read so far remain in out.
  out = AppOptions{};
  out.ContentRoot = Content::ContentLoader::DefaultRoot();
  bool headless = false;
  bool check = false;
  bool dump = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the argument after the current one and moves i past it, so the loop does not read it
    // as an option. It is taken whatever it looks like: "--report --idle" names a file called
    // --idle.
    auto value = [&](std::string_view& v) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    std::string_view v;
    if (arg == "--headless") {
      headless = true;
    } else if (arg == "--autoplay") {
      out.Autoplay = true;
    } else if (arg == "--idle") {
      out.Idle = true;
    } else if (arg == "--check-content") {
      check = true;
    } else if (arg == "--dump-chain") {
      dump = true;
    } else if (arg == "--fullscreen") {
      out.Fullscreen = true;
    } else if (arg == "--overlay") {
      out.Overlay = true;
    } else if (arg == "--content") {
      if (!value(v)) return false;
      out.ContentRoot = std::string(v);
    } else if (arg == "--data-dir" || arg.rfind("--data-dir=", 0) == 0) {
      // Applied by the storage layer; an empty folder would silently mean the default one.
      if (arg == "--data-dir") {
        if (!value(v)) return false;
      } else {
        // "--data-dir=saves" leaves "saves", so both spellings reach the same emptiness check.
        v = arg.substr(std::string_view("--data-dir=").size());
      }
      if (v.empty()) {
        error = "--data-dir needs a folder, not an empty path";
        return false;
      }
    } else if (arg == "--level") {
      if (!value(v)) return false;
      // The lowest level accepted is 1, which keeps 0 free to mean that no level was given.
      if (!ParseInRange(arg, v, 1, kMaxLevel, "a level number", out.Level, error)) return false;
    } else if (arg == "--seed") {
      if (!value(v)) return false;
      uint64_t seed = 0;
      // The type is spelled out because the bounds 0 and UINT64_MAX have different types and T
      // could not be deduced from them.
      if (!ParseInRange<uint64_t>(arg, v, 0, UINT64_MAX, "a whole number", seed, error))
        return false;
      // Stored as an optional, so an explicit seed of 0 still differs from no seed.
      out.Seed = seed;
    } else if (arg == "--frames") {
      if (!value(v)) return false;
      // Zero passes here; the stricter minimum for screenshots waits until the mode is known.
      if (!ParseInRange<int64_t>(arg, v, 0, kMaxFrames, "a frame count", out.Frames, error))
        return false;
    } else if (arg == "--seconds") {
      if (!value(v)) return false;
      if (!ParseInRange(arg, v, 0.0, kMaxSeconds, "a number of game seconds", out.Seconds, error))
        return false;
    } else if (arg == "--levels") {
      if (!value(v)) return false;
      if (!ParseInRange(arg, v, 1, kMaxLevels, "a number of levels", out.Levels, error))
        return false;
    } else if (arg == "--threads") {
      // Up to 1024: more than any machine this runs on, few enough that a typo is caught.
      if (!value(v)) return false;
      if (!ParseInRange(arg, v, 0, 1024, "a thread count (0: every usable core)", out.Threads,
                        error))
        return false;
    } else if (arg == "--report") {
      if (!value(v)) return false;
      out.ReportPath = std::string(v);
    } else if (arg == "--screenshot") {
      if (!value(v)) return false;
      out.ScreenshotPath = std::string(v);
    } else if (arg == "--size") {
      if (!value(v)) return false;
      const size_t x = v.find('x');
      // "720x1280" splits into 720 and 1280, while "720x1280x2" fails because the second half must
      // be a number to its end. The npos test comes first, so text without an x is never split.
      if (x == std::string_view::npos || !ParseNumber(v.substr(0, x), out.Width) ||
          !ParseNumber(v.substr(x + 1), out.Height) || out.Width < 1 || out.Height < 1 ||
          out.Width > kMaxSize || out.Height > kMaxSize) {
        error = "--size needs WIDTHxHEIGHT in pixels, each 1 to 8192, not '" + std::string(v) + "'";
        return false;
      }
      out.SizeGiven = true;
    } else {
      error = "unknown argument " + std::string(arg);
      return false;
    }
  }
  // Counts the requested modes; zero is fine and means the window.
  const int modes = int(headless) + int(check) + int(dump) + int(!out.ScreenshotPath.empty());
  if (modes > 1) {
    error = "--headless, --screenshot, --check-content and --dump-chain go one at a time";
    return false;
  }
  if (out.Levels > 0 && !(headless && out.Autoplay)) {
    error = "--levels goes with --headless --autoplay: only a finished level moves on to the next";
    return false;
  }
  if (out.Autoplay && out.Idle) {
    error = "--autoplay and --idle go one at a time";
    return false;
  }
  // At most one mode is set by now, so these assignments cannot override one another.
  if (check) out.mode = Mode::CheckContent;
  if (dump) {
    out.mode = Mode::DumpChain;
    if (out.Level < 1) {
      error = "--dump-chain needs --level N";
      return false;
    }
  }
  if (headless) out.mode = Mode::Headless;
  if (!out.ScreenshotPath.empty()) {
    out.mode = Mode::Screenshot;
    // Catches both an explicit 0 and the default of -1 left when --frames is absent.
    if (out.Frames < 1) {
      error = "--screenshot needs --frames N (at least 1)";
      return false;
    }
  }
  return true;
}

}  // namespace App
