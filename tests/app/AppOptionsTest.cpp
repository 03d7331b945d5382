/*
 * Feeds made-up command lines to the option parser and checks its verdict, the values it stores
 * and the wording of its errors. Each test goes through Parse, which returns all three results
 * together. The limits are spelled out both in the table of refusals and in the usage test, so
 * changing one in the parser means changing both here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppOptions.h"

namespace {

using ::testing::HasSubstr;

struct Parsed {
  bool Ok = false;
  App::AppOptions Options;
  std::string Error;
};

// Takes args by value because it adds a program name in front and hands out writable pointers into
// the strings. The insertion has to come first, as it can move the strings and leave earlier
// pointers dangling. No null pointer ends argv, so the parser has to go by the count.
Parsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "shard-sprint");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  Parsed p;
  p.Ok = App::AppOptions::Parse(int(argv.size()), argv.data(), p.Options, p.Error);
  return p;
}

TEST(AppOptions, NumbersOutsideTheirRangeAreRefusedNamingTheRange) {
  struct Case {
    std::vector<std::string> Args;
    const char* Range;  // what the error must name
  };
  // Many rows sit just past an end: 18446744073709551616 is one more than 64 bits hold. Others are
  // forms the C library's number functions would take, such as "0x10", " 5" and "+5", or a seed of
  // -1, which strtoull would wrap to the largest value. The --size value 0x100 means width 0, not
  // a hexadecimal number.
  const Case cases[] = {
      {{"--headless", "--seconds", "1e308"}, "from 0 to 100000"},
      {{"--headless", "--seconds", "1e400"}, "from 0 to 100000"},
      {{"--headless", "--seconds", "nan"}, "from 0 to 100000"},
      {{"--headless", "--seconds", "-nan"}, "from 0 to 100000"},
      {{"--headless", "--seconds", "inf"}, "from 0 to 100000"},
      {{"--headless", "--seconds", "-1"}, "from 0 to 100000"},
      {{"--headless", "--seconds", "100000.5"}, "from 0 to 100000"},
      {{"--headless", "--seconds", "0x10"}, "from 0 to 100000"},
      {{"--headless", "--seconds", ""}, "from 0 to 100000"},
      {{"--headless", "--seconds", " 5"}, "from 0 to 100000"},
      {{"--headless", "--frames", "-1"}, "from 0 to 10000000"},
      {{"--headless", "--frames", "10000001"}, "from 0 to 10000000"},
      {{"--headless", "--frames", "99999999999999999999"}, "from 0 to 10000000"},
      {{"--headless", "--frames", "1.5"}, "from 0 to 10000000"},
      {{"--headless", "--frames", "1e3"}, "from 0 to 10000000"},
      {{"--level", "0"}, "from 1 to 2147483647"},
      {{"--level", "2147483648"}, "from 1 to 2147483647"},
      {{"--level", "-5"}, "from 1 to 2147483647"},
      {{"--level", "+5"}, "from 1 to 2147483647"},
      {{"--seed", "-1"}, "from 0 to 18446744073709551615"},
      {{"--seed", "18446744073709551616"}, "from 0 to 18446744073709551615"},
      {{"--headless", "--autoplay", "--levels", "0"}, "from 1 to 1000"},
      {{"--headless", "--autoplay", "--levels", "1001"}, "from 1 to 1000"},
      {{"--size", "0x100"}, "each 1 to 8192"},
      {{"--size", "100x8193"}, "each 1 to 8192"},
      {{"--size", "100"}, "each 1 to 8192"},
      {{"--screenshot", "out.png", "--frames", "0"}, "at least 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Args));
    const Parsed p = Parse(c.Args);
    EXPECT_FALSE(p.Ok);
    EXPECT_THAT(p.Error, HasSubstr(c.Range));
    // Holds only while each row ends in an option and its value: with three arguments this is
    // index 1. Args has no program name, since Parse adds it to its own copy.
    EXPECT_THAT(p.Error, HasSubstr(c.Args[c.Args.size() - 2]));  // names the option
  }
}

TEST(AppOptions, EveryRangeIsInTheUsageAndTheirEndsAreAccepted) {
  const std::string usage = App::AppOptions::Usage();
  for (const char* range :
       {"--level 1 to 2147483647", "--seed 0 to 18446744073709551615", "--frames 0 to 10000000",
        "--seconds 0 to 100000", "--size 1 to 8192", "--levels 1 to 1000"})
    EXPECT_THAT(usage, HasSubstr(range));

  Parsed p = Parse({"--headless", "--autoplay", "--seconds", "100000", "--level", "2147483647",
                    "--seed", "18446744073709551615", "--levels", "1000"});
  // Stops here on a refusal, so the values of a failed parse are not compared.
  ASSERT_TRUE(p.Ok) << p.Error;
  EXPECT_EQ(p.Options.Seconds, 100000.0);
  EXPECT_EQ(p.Options.Level, 2147483647);
  // A double cannot hold this value exactly, so a seed read through one would fail here.
  EXPECT_EQ(p.Options.Seed, UINT64_MAX);
  EXPECT_EQ(p.Options.Levels, 1000);

  p = Parse({"--headless", "--frames", "0", "--seconds", "0", "--level", "1", "--seed", "0"});
  ASSERT_TRUE(p.Ok) << p.Error;
  EXPECT_EQ(p.Options.Frames, 0);
  EXPECT_EQ(p.Options.Seconds, 0.0);

  // Seconds may have an exponent, unlike --frames, where 1e3 is refused above.
  p = Parse({"--headless", "--seconds", "2.5e1"});
  ASSERT_TRUE(p.Ok) << p.Error;
  EXPECT_EQ(p.Options.Seconds, 25.0);
}

TEST(AppOptions, EmptyDataFolderAndLevelsOutsideAnAutoplayedHeadlessRunAreUsageErrors) {
  struct Case {
    std::vector<std::string> Args;
    const char* Error;
  };
  // An empty folder, given separately or after "=", gets a different message from a missing value.
  // The --levels rows use 3, which is within range, so only the missing --headless or --autoplay
  // can be at fault.
  const Case cases[] = {
      {{"--headless", "--data-dir", ""}, "--data-dir needs a folder"},
      {{"--headless", "--data-dir="}, "--data-dir needs a folder"},
      {{"--headless", "--data-dir"}, "--data-dir needs a value"},
      {{"--levels", "3"}, "--levels goes with --headless --autoplay"},
      {{"--headless", "--levels", "3"}, "--levels goes with --headless --autoplay"},
      {{"--headless", "--idle", "--levels", "3"}, "--levels goes with --headless --autoplay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Args));
    const Parsed p = Parse(c.Args);
    EXPECT_FALSE(p.Ok);
    EXPECT_THAT(p.Error, HasSubstr(c.Error));
  }
  // The "=" spelling itself is accepted, so the refusal above is down to the empty folder.
  EXPECT_TRUE(Parse({"--headless", "--data-dir=some/where"}).Ok);
}

}  // namespace
