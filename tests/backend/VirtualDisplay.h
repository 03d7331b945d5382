#pragma once
// For tests that draw through the real window backend: without a display the test binary runs
// the named tests again under a virtual X server and records their result.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace Testing {

inline bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (d && *d) || (w && *w);
}

inline bool HaveXvfb() {
  return std::system("command -v xvfb-run > /dev/null 2>&1") == 0;
}

// Runs the named tests of this binary under xvfb-run; true when they passed there.
inline bool RunUnderXvfb(const std::string& filter) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string cmd = "SHARD_UNDER_XVFB=1 xvfb-run -a -s \"-screen 0 1280x720x24\" \"" + self +
                          "\" --gtest_filter=" + filter + " > /dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

enum class DisplayPlan { Here, Delegated, Skip };

// Sends the test to a virtual display when there is none (Delegated: the result is already
// recorded here).
inline DisplayPlan PlanDisplay(const char* filter) {
  if (HaveDisplay()) return DisplayPlan::Here;
  if (std::getenv("SHARD_UNDER_XVFB")) {
    ADD_FAILURE() << "no display even under xvfb-run";
    return DisplayPlan::Delegated;
  }
  if (!HaveXvfb()) return DisplayPlan::Skip;
  EXPECT_TRUE(RunUnderXvfb(filter)) << "failed under xvfb-run; run with a display for details";
  return DisplayPlan::Delegated;
}

}  // namespace Testing
