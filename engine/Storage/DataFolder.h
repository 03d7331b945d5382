#pragma once
// Where the game keeps what it writes for the player (settings, local analytics). One place
// decides it so that every file lands in the same folder:
//   1. a folder set by the app (the --data-dir flag), else
//   2. the SHARD_SPRINT_DATA_DIR environment variable, else
//   3. $XDG_DATA_HOME/shard-sprint (only when XDG_DATA_HOME is an absolute path), else
//   4. $HOME/.local/share/shard-sprint, else
//   5. ./shard-sprint-data (no home directory at all; logged as a warning once).
// The folder is not created here; writers create it when they first save.
// Threads: any thread; setting the folder is meant for start-up, before anything is saved.
#include <filesystem>
#include <string_view>

namespace Engine {

class DataFolder {
 public:
  static constexpr std::string_view kAppFolderName = "shard-sprint";
  static constexpr std::string_view kEnvironmentVariable = "SHARD_SPRINT_DATA_DIR";

  static std::filesystem::path Path();
  // An empty path clears the override and goes back to the environment and platform defaults.
  static void SetOverride(const std::filesystem::path& folder);
  static void ClearOverride() { SetOverride({}); }

  // Takes "--data-dir DIR" or "--data-dir=DIR" from a command line and sets the override.
  // Returns false (and logs why) when the flag is given without a folder; true otherwise,
  // including when the flag is absent.
  static bool ApplyCommandLine(int argc, const char* const* argv);
};

}  // namespace Engine
