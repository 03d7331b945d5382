/*
 * Drives the analytics service through its public event calls and checks what reaches recording,
 * JSON-lines and log sinks. Each test adds sinks to a service, sends level events and then reads
 * back the recorded events, the parsed file or the captured log. Failing sinks are covered too:
 * their errors must end up in the log and not in the caller. The last test uses the process-wide
 * instance, whose output folder comes from an environment variable, while the others build their
 * own services.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Analytics/AnalyticsService.h"
#include "engine/Analytics/JsonLinesAnalyticsSink.h"
#include "engine/Analytics/LogAnalyticsSink.h"
#include "engine/Analytics/RecordingAnalyticsSink.h"
#include "engine/Core/Log.h"
#include "tests/engine/Storage/TempFolder.h"

namespace Engine {
namespace {

using ::testing::HasSubstr;

// A missing file yields an empty list, so callers check the size first. A line that is not
// complete JSON makes parse throw and fails the test, which is how a record broken over two lines
// would show up.
std::vector<nlohmann::json> ReadLines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

// Console output is a global switch, so TearDown turns it back on for later tests. The capture is
// a member and therefore new for each test, which lets the tests count exact log lines.
class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetConsoleEnabled(false); }
  void TearDown() override { Log::SetConsoleEnabled(true); }
  LogCapture _log;
};

TEST_F(AnalyticsTest, EverySinkGetsEveryEventInTheOrderSent) {
  AnalyticsService service;
  auto first = std::make_shared<RecordingAnalyticsSink>();
  auto second = std::make_shared<RecordingAnalyticsSink>();
  service.AddSink(first);
  service.AddSink(second);

  service.OnLevelStart("3", true, "", "");
  service.OnLevelFinished("3", LevelResult::Lose, "", "", "");
  service.OnLevelStart("4", true, "red", "race");
  service.OnLevelFinished("4", LevelResult::ManualRestart, "r", "e", "race");

  const auto events = first->Events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].Kind, AnalyticsEventKind::LevelStart);
  EXPECT_EQ(events[0].LevelId, "3");
  EXPECT_TRUE(events[0].MeasureFrameRate);
  EXPECT_EQ(events[1].Kind, AnalyticsEventKind::LevelFinished);
  EXPECT_EQ(events[1].Result, LevelResult::Lose);
  EXPECT_EQ(events[2].Skin, "red");
  EXPECT_EQ(events[3].Result, LevelResult::ManualRestart);
  EXPECT_EQ(events[3].Reason, "r");
  EXPECT_EQ(events[3].Enemy, "e");
  EXPECT_EQ(events[3].GameType, "race");
  // Comparing whole lists covers each field and the order for the second sink, without repeating
  // the checks above.
  EXPECT_EQ(second->Events(), events);

  // The raw pointer only identifies the sink. The test's own shared_ptr keeps it alive, so its
  // unchanged count of 4 can still be read afterwards.
  service.RemoveSink(second.get());
  service.OnLevelStart("5", false, "", "");
  EXPECT_EQ(first->Events().size(), 5u);
  EXPECT_EQ(second->Events().size(), 4u);
  first->Clear();
  EXPECT_TRUE(first->Events().empty());
}

TEST_F(AnalyticsTest, JsonLinesParseBackWithAwkwardTextsIntact) {
  Testing::TempFolder folder;
  // Nothing here creates "sub", so the sink has to make the folder itself.
  const auto file = folder.Path() / "sub" / "analytics.jsonl";
  AnalyticsService service;
  service.AddSink(std::make_shared<JsonLinesAnalyticsSink>(file));

  // The newline matters most: written unescaped it would split one record over two lines. The
  // space after \x01 is needed as well, since the c of "ctrl" would otherwise be read as another
  // hex digit.
  const std::string awkward = "q\"uote \\ back\nnew\ttab \x01 ctrl ü";
  service.OnLevelStart(awkward, true, "", "");
  service.OnLevelFinished("12", LevelResult::Win, awkward, "", "");
  service.OnLevelFinished("12", LevelResult::ManualRestart, "", "", "");
  // A second writer to the same file appends rather than replacing.
  AnalyticsService later;
  later.AddSink(std::make_shared<JsonLinesAnalyticsSink>(file));
  later.OnLevelFinished("13", LevelResult::Lose, "", "", "");

  const auto lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["event"], "level_start");
  EXPECT_EQ(lines[0]["level"], awkward);
  EXPECT_EQ(lines[0]["measure_frame_rate"], true);
  EXPECT_EQ(lines[0]["skin"], "");
  EXPECT_EQ(lines[0]["game_type"], "");
  // Only the type is checked, because the value changes from run to run.
  EXPECT_TRUE(lines[0]["time"].is_string());
  EXPECT_EQ(lines[1]["event"], "level_finished");
  // Results are stored as numbers, Win 0, Lose 1 and ManualRestart 2, so reordering the enum would
  // change the meaning of files already written.
  EXPECT_EQ(lines[1]["result"], 0);
  EXPECT_EQ(lines[1]["reason"], awkward);
  EXPECT_EQ(lines[1]["enemy"], "");
  EXPECT_EQ(lines[2]["result"], 2);
  EXPECT_EQ(lines[3]["level"], "13");
  EXPECT_EQ(lines[3]["result"], 1);
  EXPECT_TRUE(_log.Lines().empty());
}

TEST_F(AnalyticsTest, InvalidUtf8IsReplacedNotDropped) {
  Testing::TempFolder folder;
  const auto file = folder.Path() / "analytics.jsonl";
  AnalyticsService service;
  service.AddSink(std::make_shared<JsonLinesAnalyticsSink>(file));
  // The byte 0xff never occurs in valid UTF-8, and nlohmann's dump throws on such input by
  // default, so the sink has to ask for more lenient handling.
  service.OnLevelStart("bad \xff byte", true, "", "");
  const auto lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0]["level"].get<std::string>(), HasSubstr("bad "));
}

TEST_F(AnalyticsTest, LogSinkWritesOneQuotedLinePerEvent) {
  AnalyticsService service;
  service.AddSink(std::make_shared<LogAnalyticsSink>());
  // The level id carries a line break followed by text that looks like a log entry. JSON quoting
  // must turn the break into a backslash and an n, keeping one event on one line.
  service.OnLevelStart("7\nanalytics: forged", true, "", "");
  service.OnLevelFinished("7", LevelResult::Win, "", "", "");
  const auto lines = _log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0], HasSubstr("\"level_start\""));
  EXPECT_THAT(lines[0], HasSubstr("\"7\\nanalytics: forged\""));
  EXPECT_EQ(lines[0].find('\n'), std::string::npos);
  EXPECT_THAT(lines[1], HasSubstr("\"result\":0"));
}

class ThrowingSink : public AnalyticsSink {
 public:
  void Receive(const AnalyticsEvent&) override { throw std::runtime_error("sink broke"); }
};

TEST_F(AnalyticsTest, FailingSinksNeitherThrowNorStopTheOthers) {
  Testing::TempFolder folder;
  // A regular file in the place of the parent folder makes the path below it impossible to create
  // or open, whatever the user's permissions.
  folder.Write("blocker", "a file where a folder should be");
  AnalyticsService service;
  service.AddSink(std::make_shared<ThrowingSink>());
  service.AddSink(std::make_shared<JsonLinesAnalyticsSink>(folder.Path() / "blocker" / "a.jsonl"));
  auto recording = std::make_shared<RecordingAnalyticsSink>();
  // Added after both failing sinks, so with delivery in the order of adding it receives events
  // only if the service carries on past them.
  service.AddSink(recording);

  EXPECT_NO_THROW(service.OnLevelStart("1", true, "", ""));
  EXPECT_NO_THROW(service.OnLevelFinished("1", LevelResult::Win, "", "", ""));
  EXPECT_EQ(recording->Events().size(), 2u);
  // The throwing sink is reported for each of the two events, while the file sink reports its
  // unwritable path only the first time.
  EXPECT_EQ(_log.Count("sink broke"), 2u);
  EXPECT_EQ(_log.Count("cannot write"), 1u);  // once, not per event
  EXPECT_EQ(_log.Count("blocker"), 1u);
}

TEST_F(AnalyticsTest, SharedInstanceWritesIntoTheDataFolder) {
  Testing::TempFolder folder;
  // Set before Shared() is called, so that the folder is known by the time the instance picks its
  // file.
  setenv("SHARD_SPRINT_DATA_DIR", folder.Path().c_str(), 1);
  AnalyticsService& shared = AnalyticsService::Shared();
  EXPECT_EQ(&shared, &AnalyticsService::Shared());
  shared.OnLevelStart("2", true, "", "");
  unsetenv("SHARD_SPRINT_DATA_DIR");
  const auto lines = ReadLines(folder.Path() / "analytics.jsonl");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["level"], "2");
  // One event gives one log line besides the file record, so the shared instance writes to both.
  EXPECT_EQ(_log.Count("analytics: "), 1u);
}

}  // namespace
}  // namespace Engine
