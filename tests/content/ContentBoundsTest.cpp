// Content a damaged disk or a careless edit could produce: each fault is one error naming the
// file and the place, the load fails cleanly (the checker exits 2), and nothing is read without
// a bound.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>

#include "content/ContentLimits.h"
#include "content/ContentLoader.h"
#include "content/GameContent.h"
#include "content/GameScene.h"
#include "content/MazeMap.h"
#include "engine/Core/Scene.h"
#include "engine/Storage/SettingsStore.h"
#include "game/General/LevelConditionController.h"
#include "game/Pooling/PoolManager.h"
#include "tests/content/ContentCopy.h"

namespace {

namespace fs = std::filesystem;
using Content::ContentLoader;
using Content::ContentReport;
using Content::ContentSet;
using ContentTest::ContentCopy;
using ContentTest::Read;

// Ends each error with a newline, so counting newlines in the result counts the errors.
std::string Errors(const ContentReport& report) {
  std::string all;
  for (const auto& e : report.Errors()) all += e.ToString() + "\n";
  return all;
}

// Loads and returns every error, one per line; the load must fail.
std::string FailingLoad(const fs::path& root) {
  ContentSet content;
  ContentReport report;
  // A non-fatal check, so the caller still gets the text to match when the load wrongly succeeds.
  EXPECT_FALSE(ContentLoader::Load(root, content, report));
  return Errors(report);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Searching on from at + 1 makes overlapping matches count too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ContentBounds, ANumberBeyondDoubleRangeInAnyDataFileIsOneErrorWithItsLine) {
  for (const std::string& file : ContentLoader::DataFiles()) {
    ContentCopy copy("overflow");
    std::string text = Read(copy.Root / file);
    // Finds the opening brace of the top-level object: at the very start, or else the first one
    // that begins a line, which passes over braces inside a leading comment line. In the second
    // case brace is the newline before it, so the insert below searches once more.
    const size_t brace = text.rfind('{', 0) == 0 ? 0 : text.find("\n{");
    ASSERT_NE(brace, std::string::npos) << file;
    // The magnitude of -1e400 is beyond the largest double, about 1.8e308. The trailing comma
    // keeps the rest of the object well formed, so the number is what stops the parser.
    text.insert(text.find('{', brace) + 1, "\n  \"x\": [1, 2, -1e400],");
    copy.Write(file, text);
    const std::string errors = FailingLoad(copy.Root);
    EXPECT_TRUE(std::regex_search(
        errors,
        std::regex(
            std::regex_replace(file, std::regex("\\."), "\\.") +
            R"(: line \d+, column \d+: is not valid JSON: number overflow parsing '-1e400')")))
        << file << " gave:\n"
        << errors;
    // One newline means the bad file brings no follow-up errors, for instance about values it
    // would have supplied.
    EXPECT_EQ(Count(errors, "\n"), 1u) << file << " gave:\n" << errors;
  }
}

TEST(ContentBounds, NestingAndFloatRangeAreBounded) {
  ContentCopy copy("nesting");
  // Four files get one fault each, and a single load must report all four. The brackets are
  // balanced and stand before an existing field, so the JSON is well formed and its depth is what
  // stops it.
  copy.Replace(
      "participants.json", "\"immortalDelay\"",
      "\"deep\": " + std::string(100000, '[') + std::string(100000, ']') + ", \"immortalDelay\"");
  // One zero and a million more make 1000001 numbers, past the limit even before the list itself
  // is counted.
  std::string zeros = "[0";
  for (int i = 0; i < 1000000; ++i) zeros += ",0";
  copy.Replace("monsters.json", "\"monsters\"", "\"zeros\": " + zeros + "], \"monsters\"");
  // 1e300 is a valid double but far over the largest float, about 3.4e38, so the number parses and
  // a later range check has to catch it.
  copy.Replace("scene.json", "[-1.5, 0, 4]", "[-1.5, 1e300, 4]");
  copy.Replace("footprints.json", "\"lifetime\": 1,", "\"lifetime\": 1e300,");
  const std::string errors = FailingLoad(copy.Root);
  EXPECT_TRUE(std::regex_search(
      errors,
      std::regex(
          R"(participants\.json: line \d+, column \d+: nests lists and objects more than 64 deep)")))
      << errors;
  EXPECT_NE(errors.find("monsters.json: holds more than 1000000 values (numbers, texts, lists and "
                        "objects); no more are read"),
            std::string::npos)
      << errors;
  EXPECT_NE(
      errors.find("scene.json: finish.points[0]: must be three numbers [x, y, z], each within "
                  "the range of a float"),
      std::string::npos)
      << errors;
  EXPECT_NE(errors.find("footprints.json: footprint.lifetime: is 1e+300, must be between 0 and 30"),
            std::string::npos)
      << errors;
}

TEST(ContentBounds, LongListsAreOneErrorAndDuplicateNamesOneErrorPerName) {
  ContentCopy copy("lists");
  // 2,000 copies of the shipped maze list and 100,000 pools.
  const std::string mazes = Read(copy.Root / "mazes.json");
  // The searched text is 10 characters long, so open is the first character after the bracket. The
  // last ']' in the file is taken as the end of the list.
  const size_t open = mazes.find("\"mazes\": [") + 10;
  const size_t close = mazes.rfind(']');
  const std::string list = mazes.substr(open, close - open);
  std::string many;
  // Seven mazes times 2000 give the 14000 entries expected below. Commas go between the copies,
  // not before the first.
  for (int i = 0; i < 2000; ++i) many += (i ? "," : "") + list;
  copy.Write("mazes.json", mazes.substr(0, open) + many + mazes.substr(close));
  std::string pools = "{ \"pools\": [";
  for (int i = 0; i < 100000; ++i)
    pools += std::string(i ? "," : "") + "{\"template\": \"Footprint\", \"startSize\": 1}";
  copy.Write("pools.json", pools + "] }");

  const std::string errors = FailingLoad(copy.Root);
  EXPECT_NE(errors.find("mazes.json: mazes: has 14000 entries, at most 64 are allowed"),
            std::string::npos)
      << errors.substr(0, 2000);
  EXPECT_NE(errors.find("pools.json: pools: has 100000 entries, at most 16 are allowed"),
            std::string::npos);
  // Seven names among the first 64 entries, each reported once with its uses; one pool type.
  EXPECT_EQ(Count(errors, "is used by"), 7u) << errors.substr(0, 2000);
  // The names repeat every seven entries, so among indices 0 to 63 Courtyard stands at 0, 7, 14
  // and on to 63: ten uses, five listed and five counted. The error carries the index of the first
  // repeat, 7.
  EXPECT_NE(
      errors.find(
          R"(mazes.json: mazes[7].name: "Courtyard" is used by 10 maze templates (mazes[0], mazes[7], mazes[14], mazes[21], mazes[28] and 5 more))"),
      std::string::npos)
      << errors.substr(0, 2000);
  EXPECT_EQ(Count(errors, "\"Footprint\" has 16 pools"), 1u) << errors.substr(0, 2000);
  // The two length errors, seven maze names and one pool type make ten lines, which leaves room
  // for two more.
  EXPECT_LE(Count(errors, "\n"), 12u) << errors.substr(0, 2000);
}

TEST(ContentBounds, PoolStartSizeHasABound) {
  // 2001 is the first value past the bound. The sizes are text so that the same digits go into the
  // file and the expected message.
  for (const char* size : {"40000", "65536", "2001"}) {
    ContentCopy copy("pool");
    copy.Replace("pools.json", "\"startSize\": 80", std::string("\"startSize\": ") + size);
    EXPECT_NE(FailingLoad(copy.Root).find(std::string("pools.json: pools[4].startSize: is ") +
                                          size + ", must be between 0 and 2000"),
              std::string::npos)
        << size;
  }
}

TEST(ContentBounds, PoolsAtTheirBoundStillPlay) {
  ContentCopy copy("pool-bound");
  std::string pools = Read(copy.Root / "pools.json");
  // Raises every pool to the largest size the loader accepts, so the scene below has to cope with
  // all of them at that size at once.
  pools = std::regex_replace(pools, std::regex(R"("startSize": \d+)"),
                             "\"startSize\": " + std::to_string(Content::Limits::kPoolStartSize));
  copy.Write("pools.json", pools);
  ContentSet data;
  ContentReport report;
  ASSERT_TRUE(ContentLoader::Load(copy.Root, data, report)) << Errors(report);
  const Content::GameContent content(std::move(data));
  const fs::path folder = copy.Root / "settings";
  Engine::SettingsStore store(folder);
  // Stored before the scene is built, so that the level controller can pick it up; the last check
  // expects level 10 after play.
  store.SetInt(General::LevelConditionController::LevelKey, 10);
  Engine::Scene scene;
  Content::GameScene::Objects o;
  // o is filled when the builder runs, so o.Level is not usable before that. The store is handed
  // over inside the builder, ahead of Begin.
  scene.SetBuilder([&](Engine::Scene& s) {
    o = Content::GameScene::Build(s, content);
    o.Level->SetSettingsStore(&store);
  });
  scene.Load();
  for (int i = 0; i < 3; ++i) scene.Frame(0.02);
  ASSERT_NE(Pooling::PoolManager::Of(scene), nullptr);
  o.Level->Begin();
  for (int i = 0; i < 120; ++i) scene.Frame(0.02);
  EXPECT_EQ(o.Level->Number(), 10);
}

TEST(ContentBounds, MapPathsStayInsideTheContentFolderAndReachSmallRegularFiles) {
  struct Case {
    const char* Name;
    std::string Map;
    const char* Expected;  // after "mazes.json: mazes[0].map: "
  };
  // In the NUL case the doubled backslash puts the JSON escape itself in the file, and parsing
  // turns it into one zero byte. The text "mazes/court" is 11 characters long, so that byte is
  // character 12.
  const Case cases[] = {
      {"absolute", "/etc/passwd", R"("/etc/passwd" is an absolute path)"},
      {"device", "/dev/urandom", R"("/dev/urandom" is an absolute path)"},
      {"up and out", "../../../../../../../../etc/passwd",
       R"("../../../../../../../../etc/passwd" leads outside the content folder (to /etc/passwd))"},
      {"symlink out", "mazes/out.txt", R"("mazes/out.txt" leads outside the content folder)"},
      {"symlink to a device", "mazes/random.txt", R"("mazes/random.txt" leads outside)"},
      {"folder", "mazes", R"("mazes" is not a regular file)"},
      {"fifo", "mazes/pipe.txt", R"("mazes/pipe.txt" is not a regular file)"},
      {"huge", "mazes/huge.txt",
       R"("mazes/huge.txt" is 1048577 bytes; at most 1048576 bytes are read)"},
      {"NUL byte", std::string("mazes/court\\u0000yard.txt"),
       R"("mazes/court\x00yard.txt" holds the control character 0x00 at character 12)"},
      {"missing", "mazes/none.txt", R"("mazes/none.txt" cannot be read (missing file?))"},
  };
  for (const Case& c : cases) {
    ContentCopy copy("paths");
    // Every case gets all the special files, though its maze names at most one. Files that no
    // entry names must raise no error, or the count of one below would fail.
    fs::create_symlink("/etc/passwd", copy.Root / "mazes/out.txt");
    fs::create_symlink("/dev/urandom", copy.Root / "mazes/random.txt");
    // Opening a FIFO for reading blocks while it has no writer, so the loader must look at the
    // file type before it opens the path, or this test would hang.
    ASSERT_EQ(mkfifo((copy.Root / "mazes/pipe.txt").c_str(), 0600), 0);
    copy.Write("mazes/huge.txt", std::string(Content::Limits::kMapFileBytes + 1, '#'));
    copy.Replace("mazes.json", "\"mazes/courtyard.txt\"", "\"" + c.Map + "\"");
    const std::string errors = FailingLoad(copy.Root);
    EXPECT_NE(errors.find(std::string("mazes.json: mazes[0].map: ") + c.Expected),
              std::string::npos)
        << c.Name << " gave:\n"
        << errors;
    EXPECT_EQ(Count(errors, "\n"), 1u) << c.Name << " gave:\n" << errors;
  }
  // A link that stays inside is a map like any other.
  ContentCopy copy("inside-link");
  // The link target is relative to the link's own folder, so it means mazes/courtyard.txt within
  // the copy.
  fs::create_symlink("courtyard.txt", copy.Root / "mazes/alias.txt");
  copy.Replace("mazes.json", "\"mazes/courtyard.txt\"", "\"mazes/alias.txt\"");
  ContentSet content;
  ContentReport report;
  EXPECT_TRUE(ContentLoader::Load(copy.Root, content, report)) << Errors(report);
}

TEST(ContentBounds, MapFaultsNameTheMazesEntryAndAreReportedOnce) {
  ContentCopy copy("map-owner");
  // The ninth character changes and the length does not, so the row stays even and the unknown
  // cell is at column 9.
  copy.Replace("mazes/courtyard.txt", "#.r.~..##", "#.r.~..#x");
  // A second entry naming the same map: its faults are not repeated.
  copy.Replace("mazes.json", "\"mazes/gallery.txt\"", "\"mazes/./courtyard.txt\"");
  const std::string errors = FailingLoad(copy.Root);
  EXPECT_NE(
      errors.find("mazes/courtyard.txt: line 8, column 9: unknown cell 'x'; see the legend in "
                  "docs/content.md (the map of mazes.json mazes[0] \"Courtyard\")"),
      std::string::npos)
      << errors;
  // Both entries reach one file through different spellings, so this holds only if maps are
  // matched by the file they lead to and not by their text.
  EXPECT_EQ(Count(errors, "\n"), 1u) << errors;
}

TEST(ContentBounds, MapSizeIsBoundedLikeItsDepth) {
  struct Case {
    int Columns;
    float CellSize;
    const char* Expected;
  };
  // 101 cells of 0.5 m are just 50.5 m, so the count of cells is what fails there; 51 cells of 2 m
  // pass the count but not the width.
  const Case cases[] = {
      {10000, 2.0f,
       "the map is 3 lines of up to 10000 cells; at most 100 lines of 100 cells are allowed"},
      {101, 0.5f,
       "the map is 3 lines of up to 101 cells; at most 100 lines of 100 cells are allowed"},
      {51, 2.0f,
       "the map is 51 cells of 2 m = 102 m wide along x, more than the 100 m a maze may take"},
  };
  for (const Case& c : cases) {
    const std::string wall(size_t(c.Columns), '#');
    // The eight leading characters and the closing wall make nine, so Columns - 9 dots fill the
    // row to the width of the wall. With fewer than nine columns the unsigned subtraction would
    // wrap.
    const std::string middle = "#AaMmm~r" + std::string(size_t(c.Columns) - 9, '.') + "#";
    ContentReport report;
    Content::MazeMap map;
    EXPECT_FALSE(Content::MazeMap::Parse(wall + "\n" + middle + "\n" + wall + "\n", "wide.txt",
                                         c.CellSize, 40.0f, report, map));
    EXPECT_NE(Errors(report).find(std::string("wide.txt: ") + c.Expected), std::string::npos)
        << c.Columns << " gave:\n"
        << Errors(report);
  }
  {
    // Every point can hold a live crystal at once.
    std::string field = std::string(30, '#') + "\n#AaMmm~r" + std::string(21, '.') + "#\n";
    // Nine rows of 28 points make 252, two over the limit. Each row is 30 cells wide like the
    // others.
    for (int i = 0; i < 9; ++i) field += "#" + std::string(28, '*') + "#\n";
    field += std::string(30, '#') + "\n";
    ContentReport report;
    Content::MazeMap map;
    EXPECT_FALSE(Content::MazeMap::Parse(field, "field.txt", 2.0f, 40.0f, report, map));
    EXPECT_TRUE(report.HasError("field.txt: has 252 crystal points '*', at most 250 are allowed"))
        << Errors(report);
  }
  ContentReport report;
  Content::MazeMap map;
  std::string tall;
  // 101 lines of 0.5 m are 50.5 m, within the depth of 100 passed below, so the number of lines is
  // what fails.
  for (int i = 0; i < 101; ++i) tall += "###\n";
  EXPECT_FALSE(Content::MazeMap::Parse(tall, "tall.txt", 0.5f, 100.0f, report, map));
  EXPECT_TRUE(report.HasError("tall.txt: the map is 101 lines")) << Errors(report);
}

TEST(ContentBounds, AMazeWithoutANavigationMeshIsALoadErrorNamingIt) {
  // Every cell a room of its own, too small for a participant once the walls are kept clear of:
  // the map is sound, but nobody could walk in it.
  ContentCopy copy("navmesh");
  // The map still has all four portals with their pay points, one 'M', two 'm' and four 'r', so it
  // passes the map checks and the fault comes from building the navigation mesh.
  copy.Write("mazes/courtyard.txt",
             "###########\n"
             "#A#a#B#b#M#\n"
             "###########\n"
             "#C#c#D#d#m#\n"
             "###########\n"
             "#m#~#r#r#r#\n"
             "###########\n"
             "#r#*#*#*#*#\n"
             "###########\n");
  const std::string errors = FailingLoad(copy.Root);
  EXPECT_NE(
      errors.find(
          R"(mazes.json: mazes[0].map: the navigation mesh of maze "Courtyard" ("mazes/courtyard.txt") cannot be built: )"),
      std::string::npos)
      << errors;
  EXPECT_EQ(Count(errors, "\n"), 1u) << errors;
}

}  // namespace
