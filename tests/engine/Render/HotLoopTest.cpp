// The choice of the hot loops' instruction set (engine/Math/HotLoop.h). This binary also runs a
// second time with SHARD_CPU_PATH=portable (the .portable ctest entry), where these tests check
// that the switch is honoured and the fan normals' tests run on the portable path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/Math/HotLoop.h"

namespace {

using Engine::HotLoop::ReadPathSetting;

TEST(CpuPathSetting, TellsAutoFromPortableAndRefusesAnythingElse) {
  const struct {
    const char* Value;
    bool AllowsAvx2, Known;
  } cases[] = {
      {nullptr, true, true},     {"", true, true},           {"auto", true, true},
      {"portable", false, true}, {"Portable", false, false}, {"portable ", false, false},
      {"avx2", false, false},    {"0", false, false},
  };
  for (const auto& c : cases) {
    const Engine::HotLoop::PathSetting s = ReadPathSetting(c.Value);
    const std::string name = c.Value ? std::string("'") + c.Value + "'" : "unset";
    EXPECT_EQ(s.AllowsAvx2, c.AllowsAvx2) << name;
    EXPECT_EQ(s.Known, c.Known) << name;
  }
}

// What the start must have chosen, worked out apart from the header's own macros.
bool ExpectedChoice() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(SHARD_NO_CPU_DISPATCH)
  return Engine::HotLoop::CpuHasAvx2() && ReadPathSetting(std::getenv("SHARD_CPU_PATH")).AllowsAvx2;
#else
  return false;
#endif
}

TEST(CpuPath, StartChoiceFollowsTheCpuTheBuildAndTheEnvironment) {
  EXPECT_EQ(Engine::HotLoop::Avx2Chosen(), ExpectedChoice());
  Engine::HotLoop::AllowAvx2(false);
  EXPECT_FALSE(Engine::HotLoop::Avx2());
  // Allowing again gives back the start's choice and never more.
  Engine::HotLoop::AllowAvx2(true);
  EXPECT_EQ(Engine::HotLoop::Avx2(), ExpectedChoice());
}

TEST(CpuPath, PortableSwitchLeavesEveryAvx2CopyOff) {
  const char* value = std::getenv("SHARD_CPU_PATH");
  if (value == nullptr || std::string(value) != "portable")
    GTEST_SKIP() << "runs in the .portable ctest entry, under SHARD_CPU_PATH=portable";
  Engine::HotLoop::AllowAvx2(true);
  EXPECT_FALSE(Engine::HotLoop::Avx2Chosen());
  EXPECT_FALSE(Engine::HotLoop::Avx2());
}

}  // namespace
