// Saves interrupted by SIGKILL at random moments: a child process saves the settings over and
// over, alternating two values, and is killed; after every kill the file must be one whole
// version, never torn and never missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "engine/Core/Log.h"
#include "engine/Storage/SettingsStore.h"
#include "tests/engine/Storage/TempFolder.h"

namespace Engine {
namespace {

constexpr int kKeyCount = 64;  // a file of a few kilobytes, so a torn write would show

void SetAll(SettingsStore& store, int value) {
  for (int k = 0; k < kKeyCount; ++k) store.SetInt("Key" + std::to_string(k), value);
}

// The exact bytes a save of `value` leaves on disk.
std::string SavedText(int value) {
  Testing::TempFolder folder;
  SettingsStore store(folder.Path());
  SetAll(store, value);
  if (!store.Save()) return {};
  return folder.Read(std::string(SettingsStore::kFileName));
}

[[noreturn]] void SaveForever(const std::filesystem::path& folder) {
  SettingsStore store(folder);
  // Starting from the value not on disk, every save that completes changes the file.
  for (int value = store.GetInt("Key0") == 1 ? 2 : 1;; value = 3 - value) {
    SetAll(store, value);
    store.Save();
  }
}

TEST(SettingsSaveKill, EveryKillLeavesOneWholeVersionOfTheFile) {
  Log::SetConsoleEnabled(false);
  const std::string one = SavedText(1);
  const std::string two = SavedText(2);
  ASSERT_FALSE(one.empty());
  ASSERT_NE(one, two);

  Testing::TempFolder folder;
  // How long a save takes here (flushing to disk varies a lot between machines), so that the
  // child's lives span a few saves whatever the disk.
  auto saveTime = std::chrono::steady_clock::duration::zero();
  {
    SettingsStore first(folder.Path());
    for (int i = 0; i < 4; ++i) {
      SetAll(first, i % 2 ? 2 : 1);
      const auto begin = std::chrono::steady_clock::now();
      ASSERT_TRUE(first.Save());
      saveTime += (std::chrono::steady_clock::now() - begin) / 4;
    }
  }
  const auto saveMicroseconds =
      std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count();
  // And how long a child takes to come up before its first save: under the sanitizers on a busy
  // machine that alone could eat most of a life, and too few saves then completed between kills.
  auto forkTime = std::chrono::steady_clock::duration::zero();
  for (int i = 0; i < 4; ++i) {
    const auto begin = std::chrono::steady_clock::now();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    forkTime += (std::chrono::steady_clock::now() - begin) / 4;
  }
  const long forkMicroseconds =
      long(std::chrono::duration_cast<std::chrono::microseconds>(forkTime).count());
  std::mt19937 random(20261225);
  // Lives from none to a few saves long, so kills land during start-up, writing, flushing and
  // renaming alike.
  std::uniform_int_distribution<long> lifeMicroseconds(
      0, std::clamp<long>(long(saveMicroseconds) * 4 + 1000, 3000, 40000) + forkMicroseconds);
  // Bounded in time as well as in count, for slow machines and sanitized builds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
  int kills = 0;
  int changes = 0;
  std::string last = two;  // the warm-up above ended on 2
  for (; kills < 1000 && std::chrono::steady_clock::now() < deadline; ++kills) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) SaveForever(folder.Path());
    std::this_thread::sleep_for(std::chrono::microseconds(lifeMicroseconds(random)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was killed, not finished";

    const std::string now = folder.Read(std::string(SettingsStore::kFileName));
    ASSERT_TRUE(now == one || now == two)
        << "after kill " << kills << " the file holds " << now.size() << " bytes:\n"
        << now.substr(0, 200);
    if (now != last) ++changes;
    last = now;
  }
  RecordProperty("save_microseconds", int(saveMicroseconds));
  RecordProperty("fork_microseconds", int(forkMicroseconds));
  RecordProperty("kills", kills);
  RecordProperty("changes", changes);
  EXPECT_GE(kills, 200) << "too few kills in the time allowed to mean anything";
  EXPECT_GT(changes, kills / 10) << "the child must have been saving between kills";

  // What is left loads cleanly: no damage reported, a stray temp file is ignored.
  LogCapture log;
  SettingsStore after(folder.Path());
  const int value = after.GetInt("Key0");
  EXPECT_TRUE(value == 1 || value == 2);
  EXPECT_TRUE(log.Lines().empty());
  Log::SetConsoleEnabled(true);
}

}  // namespace
}  // namespace Engine
