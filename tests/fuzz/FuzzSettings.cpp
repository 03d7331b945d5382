// Bytes as the settings file: whatever the file holds, the store starts, keeps what it can, and a
// value saved after that reads back the same after a restart.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Core/Log.h"
#include "engine/Storage/SettingsStore.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path folder = [] {
    Engine::Log::SetConsoleEnabled(false);
    const fs::path f = fs::temp_directory_path() / ("fuzz-settings-" + std::to_string(getpid()));
    fs::create_directories(f);
    return f;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& folder = Folder();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);
  {
    std::ofstream out(folder / Engine::SettingsStore::kFileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  Engine::SettingsStore store(folder);
  const int level = store.GetInt("Level", 1);
  (void)store.HasKey("Sound");
  store.SetInt("Level", level == 7 ? 8 : 7);
  const int saved = store.GetInt("Level");
  if (store.Save()) {
    Engine::SettingsStore again(folder);
    if (again.GetInt("Level") != saved) std::abort();  // a saved value must survive a restart
  }
  return 0;
}
