#include "app/AppOptions.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "content/ContentLoader.h"

namespace App {
namespace {

template <typename T>
bool ParseNumber(std::string_view text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

const char* AppOptions::Usage() {
  return "usage: shard-sprint [--level N] [--seed S] [--data-dir DIR] [--content DIR] [--fullscreen]\n"
         "                    [--size WxH] [--autoplay] [--overlay] [--frames N]\n"
         "       shard-sprint --headless [--autoplay | --idle] [--frames N | --seconds S]\n"
         "                    [--report FILE] [--level N] [--seed S]\n"
         "       shard-sprint --screenshot OUT.png --frames N [--level L] [--autoplay]\n"
         "                    [--size WxH] [--overlay]\n"
         "       shard-sprint --check-content [--content DIR]\n"
         "       shard-sprint --dump-chain --level N [--content DIR]\n";
}

bool AppOptions::Parse(int argc, char** argv, AppOptions& out, std::string& error) {
  out = AppOptions{};
  out.contentRoot = Content::ContentLoader::DefaultRoot();
  bool headless = false;
  bool check = false;
  bool dump = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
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
      out.autoplay = true;
    } else if (arg == "--idle") {
      out.idle = true;
    } else if (arg == "--check-content") {
      check = true;
    } else if (arg == "--dump-chain") {
      dump = true;
    } else if (arg == "--fullscreen") {
      out.fullscreen = true;
    } else if (arg == "--overlay") {
      out.overlay = true;
    } else if (arg == "--content") {
      if (!value(v)) return false;
      out.contentRoot = std::string(v);
    } else if (arg == "--data-dir") {
      if (!value(v)) return false;  // applied by the storage layer
    } else if (arg.rfind("--data-dir=", 0) == 0) {
    } else if (arg == "--level") {
      if (!value(v)) return false;
      if (!ParseNumber(v, out.level) || out.level < 1) {
        error = "--level needs a level number from 1";
        return false;
      }
    } else if (arg == "--seed") {
      if (!value(v)) return false;
      uint64_t seed = 0;
      if (!ParseNumber(v, seed)) {
        error = "--seed needs a whole number";
        return false;
      }
      out.seed = seed;
    } else if (arg == "--frames") {
      if (!value(v)) return false;
      if (!ParseNumber(v, out.frames) || out.frames < 0) {
        error = "--frames needs a frame count from 0";
        return false;
      }
    } else if (arg == "--seconds") {
      if (!value(v)) return false;
      const std::string s(v);
      char* end = nullptr;
      out.seconds = std::strtod(s.c_str(), &end);
      if (end == s.c_str() || *end != '\0' || !std::isfinite(out.seconds) || out.seconds < 0.0) {
        error = "--seconds needs a number of seconds from 0";
        return false;
      }
    } else if (arg == "--report") {
      if (!value(v)) return false;
      out.reportPath = std::string(v);
    } else if (arg == "--screenshot") {
      if (!value(v)) return false;
      out.screenshotPath = std::string(v);
    } else if (arg == "--size") {
      if (!value(v)) return false;
      const size_t x = v.find('x');
      if (x == std::string_view::npos || !ParseNumber(v.substr(0, x), out.width) ||
          !ParseNumber(v.substr(x + 1), out.height) || out.width < 1 || out.height < 1 ||
          out.width > 8192 || out.height > 8192) {
        error = "--size needs WIDTHxHEIGHT in pixels, each 1 to 8192";
        return false;
      }
      out.sizeGiven = true;
    } else {
      error = "unknown argument " + std::string(arg);
      return false;
    }
  }
  const int modes = int(headless) + int(check) + int(dump) + int(!out.screenshotPath.empty());
  if (modes > 1) {
    error = "--headless, --screenshot, --check-content and --dump-chain go one at a time";
    return false;
  }
  if (out.autoplay && out.idle) {
    error = "--autoplay and --idle go one at a time";
    return false;
  }
  if (check) out.mode = Mode::CheckContent;
  if (dump) {
    out.mode = Mode::DumpChain;
    if (out.level < 1) {
      error = "--dump-chain needs --level N";
      return false;
    }
  }
  if (headless) out.mode = Mode::Headless;
  if (!out.screenshotPath.empty()) {
    out.mode = Mode::Screenshot;
    if (out.frames < 1) {
      error = "--screenshot needs --frames N (at least 1)";
      return false;
    }
  }
  return true;
}

}  // namespace App
