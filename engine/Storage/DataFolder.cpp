/*
 * Picks the folder for the player's data by trying each source in turn, and lets the command line
 * override them. The override and the warning flag share one state behind a mutex, which Path and
 * SetOverride lock. Path decides afresh on each call, so a later override changes its answer.
 */
#include "engine/Storage/DataFolder.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "engine/Core/Log.h"

namespace Engine {
namespace {

struct FolderState {
  std::mutex Mutex;
  std::filesystem::path Override;
  bool WarnedNoHome = false;
};

FolderState& State() {
  // Built on first use, so it is ready even for a call made while other globals are being
  // initialised.
  static FolderState state;
  return state;
}

const char* NonEmptyEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to an empty string counts as unset.
  return value && *value ? value : nullptr;
}

}  // namespace

std::filesystem::path DataFolder::Path() {
  FolderState& s = State();
  std::lock_guard lock(s.Mutex);
  if (!s.Override.empty()) return s.Override;
  if (const char* dir = NonEmptyEnvironment(std::string(kEnvironmentVariable).c_str()))
    return std::filesystem::path(dir);
  // A relative XDG_DATA_HOME is invalid and must be ignored, or the data would move with the
  // working directory.
  if (const char* xdg = NonEmptyEnvironment("XDG_DATA_HOME")) {
    std::filesystem::path base(xdg);
    if (base.is_absolute()) return base / kAppFolderName;
  }
  if (const char* home = NonEmptyEnvironment("HOME"))
    return std::filesystem::path(home) / ".local" / "share" / kAppFolderName;
  if (!s.WarnedNoHome) {
    s.WarnedNoHome = true;
    Log::Warning("data folder: neither HOME nor XDG_DATA_HOME is set; using ./shard-sprint-data");
  }
  return std::filesystem::path("shard-sprint-data");
}

void DataFolder::SetOverride(const std::filesystem::path& folder) {
  FolderState& s = State();
  std::lock_guard lock(s.Mutex);
  s.Override = folder;
}

bool DataFolder::ApplyCommandLine(int argc, const char* const* argv) {
  constexpr std::string_view kFlag = "--data-dir";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] ? argv[i] : "";
    std::string_view value;
    if (arg == kFlag) {
      if (i + 1 >= argc || !argv[i + 1] || !*argv[i + 1]) {
        Log::Error("--data-dir needs a folder");
        return false;
      }
      // Steps past the folder so the loop does not read it as an argument.
      value = argv[++i];
    } else if (arg.starts_with(kFlag) && arg.size() > kFlag.size() && arg[kFlag.size()] == '=') {
      value = arg.substr(kFlag.size() + 1);
      if (value.empty()) {
        Log::Error("--data-dir needs a folder");
        return false;
      }
    } else {
      continue;
    }
    // Applied at once: the last of several flags wins, and an earlier one stays in force even when
    // a later one makes the call return false.
    SetOverride(std::filesystem::path(std::string(value)));
  }
  return true;
}

}  // namespace Engine
