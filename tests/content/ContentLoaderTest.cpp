/*
 * Loads the shipped content as it is, then copies of it with a fault put in, and parses small maze
 * maps written in place. The shipped data must load without warnings and follow a difficulty curve
 * across its levels. For a broken copy the load must fail and the collected errors must match a
 * regular expression; its level list is written first, then the replacement from the table is
 * made, then any special edit, then the load. The map tests call the parser directly and so touch
 * no content files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "content/ContentLoader.h"
#include "content/MazeMap.h"
#include "tests/content/ContentCopy.h"

namespace {

namespace fs = std::filesystem;
using Content::ContentLoader;
using Content::ContentReport;
using Content::ContentSet;

using ContentTest::ContentCopy;
using ContentTest::Read;

TEST(ShippedContent, LoadsCleanAndMeetsTheDesignersLimits) {
  ContentSet content;
  ContentReport report;
  ASSERT_TRUE(ContentLoader::Load(ContentLoader::DefaultRoot(), content, report))
      << (report.Errors().empty() ? "" : report.Errors()[0].ToString());
  EXPECT_TRUE(report.Warnings().empty());
  EXPECT_GE(content.Mazes.size(), 6u);
  for (const auto& m : content.Mazes) {
    EXPECT_GE(m.Map.RespawnPoints().size(), 6u) << m.Name;
    EXPECT_GE(m.Map.CrystalPoints().size(), 20u) << m.Name;
    EXPECT_LE(m.Map.Depth(), 40.0f) << m.Name;
  }
  EXPECT_GE(content.Monsters.size(), 8u);
  ASSERT_GE(content.Levels.size(), 10u);
  EXPECT_EQ(content.Levels.front().MazeCount(), 1);
  EXPECT_EQ(content.Levels.back().MazeCount(), 4);
  for (size_t i = 1; i < content.Levels.size(); ++i) {
    const auto& a = content.Levels[i - 1];
    const auto& b = content.Levels[i];
    EXPECT_GE(b.MazeCount(), a.MazeCount()) << "level " << i + 1;
    // Neighbouring levels may have equal totals; only a drop fails. The sum takes in every portal
    // entry, even any beyond MazeCount.
    int totalA = 0;
    int totalB = 0;
    for (const auto& e : a.PortalDatas()) totalA += e.PortalCost();
    for (const auto& e : b.PortalDatas()) totalB += e.PortalCost();
    EXPECT_GE(totalB, totalA) << "level " << i + 1 << ": a chain never gets cheaper";
    // Inside a level the costs must rise strictly, so two equal portals in a row fail.
    for (size_t k = 1; k < b.PortalDatas().size(); ++k)
      EXPECT_GT(b.PortalDatas()[k].PortalCost(), b.PortalDatas()[k - 1].PortalCost())
          << "level " << i + 1;
  }
  int firstHalf = 0;
  int secondHalf = 0;
  // With an odd number of levels the middle one counts as late: of 11, indices 0 to 4 are early
  // and 5 to 10 late.
  for (size_t i = 0; i < content.Levels.size(); ++i)
    for (const auto& e : content.Levels[i].PortalDatas())
      (i < content.Levels.size() / 2 ? firstHalf : secondHalf) += e.HasTwoMonsters() ? 1 : 0;
  EXPECT_GT(secondHalf, firstHalf) << "later levels have more two-monster mazes";
}

TEST(BrokenContent, EachFaultIsReportedWithFileAndPath) {
  struct Case {
    const char* Name;
    const char* File;
    // An empty From means there is no plain replacement, and the case is edited by its name in the
    // loop below. Otherwise the text must be in the file exactly, spaces and line breaks included,
    // and its first occurrence is changed.
    const char* From;
    const char* To;
    const char* Expected;  // a regular expression over "file: path: message"
  };
  const Case cases[] = {
      {"fewer portal entries", "levels.json", R"("mazeCount": 1,
      "portalDatas": [ { "portalCost": 6 } ])",
       R"("mazeCount": 2,
      "portalDatas": [ { "portalCost": 6 } ])",
       R"(levels\.json: levels\[0\]\.portalDatas: has 1 entries, fewer than mazeCount 2)"},
      {"negative cost", "levels.json", R"("portalCost": 6)", R"("portalCost": -6)",
       R"(levels\.json: levels\[0\]\.portalDatas\[0\]\.portalCost: is -6, must be between 0 and 10000)"},
      {"misspelt field", "levels.json", R"("botSpeed": 4.5)", R"("botspeed": 4.5)",
       R"(levels\.json: levels\[0\]\.botspeed: is not a known field)"},
      {"not json", "monsters.json", R"({ "name": "Grumbler")", R"({ "name": "Grumbler",,)",
       R"(monsters\.json: line \d+, column \d+: is not valid JSON)"},
      {"too few monster templates", "monsters.json",
       R"(    { "name": "Grumbler", "tint": "#7a5cff" },
    { "name": "Stomper")",
       R"(    { "name": "Stomper")", ""},
      {"too many mazes", "mazes.json", "", "", ""},
      {"missing portal of a team in use", "mazes/courtyard.txt",
       "#.A.....B...C.....D.#\n#.a.....b...c.....d.#",
       "#.A.....B...C.......#\n#.a.....b...c.......#",
       R"(mazes/courtyard\.txt: has no portal 'D' for Team4, which takes part)"},
      {"more arrivals than finish points", "scene.json",
       R"("points": [[-1.5, 0, 4], [1.5, 0, 4], [-4.5, 0, 4], [4.5, 0, 4]])",
       R"("points": [[-1.5, 0, 4], [1.5, 0, 4]])",
       R"(scene\.json: finish\.points: has 2 points, fewer than the 4 participants)"},
      {"fewer start points than participants", "mazes/courtyard.txt", "", "",
       R"(mazes/courtyard\.txt: has 3 respawn points 'r', fewer than the 4 participants)"},
      {"a team without colours", "teams.json", R"("team": "Team4")", R"("team": "Team3")",
       R"(teams\.json: teams: has no colour set for Team4)"},
      {"negative footprint lifetime", "footprints.json", R"("lifetime": 1,)", R"("lifetime": -1,)",
       R"(footprints\.json: footprint\.lifetime: is -1, must be between 0 and 30)"},
      {"misspelt counter field", "footprints.json", R"("heightStep")", R"("heightstep")",
       R"(footprints\.json: counter\.heightstep: is not a known field)"},
      {"bot team twice", "scene.json", R"(["Team2", "Team3", "Team4"])", R"(["Team2", "Team2"])",
       R"(scene\.json: botsTeams\[1\]: "Team2" is listed twice)"},
      {"unknown pooled type", "pools.json", R"("template": "Footprint")",
       R"("template": "Footprints")",
       R"(pools\.json: pools\[4\]\.template: "Footprints" is not a pooled type)"},
      {"bad colour", "teams.json", R"("stickman": "#2f7bff")", R"("stickman": "blue")",
       R"(teams\.json: teams\[0\]\.stickman\.stickman: must be a colour)"},
      {"no kits", "environment.json", R"("kits": [)", R"("kits": [], "old": [)",
       R"(environment\.json: old: is not a known field)"},
  };
  // The cases run on a level list of their own, so the shipped curve can be retuned freely:
  // the level cases change the first entry's text, and the second entry is the hungriest
  // configuration there is (four mazes with two monsters each).
  const char* levels = R"({ "levels": [
    { "botSpeed": 4.5, "mazeCount": 1,
      "portalDatas": [ { "portalCost": 6 } ] },
    { "botSpeed": 8, "mazeCount": 4,
      "portalDatas": [ { "portalCost": 8, "hasTwoMonsters": true }, { "portalCost": 10, "hasTwoMonsters": true },
                       { "portalCost": 12, "hasTwoMonsters": true }, { "portalCost": 14, "hasTwoMonsters": true } ] }
  ] })";
  for (const Case& c : cases) {
    // c is a reference into the array, so the pointer difference is its index and gives each case
    // a folder name of its own; a copy of the element would break this.
    ContentCopy copy(std::string("broken-") + std::to_string(&c - cases));
    // Written before the replacement, since the level cases look for their From text in this list.
    copy.Write("levels.json", levels);
    if (*c.From) copy.Replace(c.File, c.From, c.To);
    // The replacement from the table has already dropped Grumbler; two more templates go here.
    if (std::string(c.Name) == "too few monster templates") {
      // Down to 7 templates while the second level needs 8.
      copy.Replace("monsters.json", R"(    { "name": "Wisp")", R"(    { "name": "Wisp_")");
      // Shade is cut with the comma before it and Sentinel, below, with the comma after it, so the
      // list remains well formed.
      copy.Replace("monsters.json", R"(,
    { "name": "Shade", "tint": "#34495e",
      "vision": { "range": 12, "angle": 60, "backRange": 3 } })",
                   "");
      // A rename, like that of Wisp above, leaves the number of templates as it was; the removals
      // alone bring it down to 7.
      copy.Replace("monsters.json", R"(    { "name": "Howler")", R"(    { "name": "Howler2")");
      copy.Replace("monsters.json", R"({ "name": "Sentinel", "tint": "#2ecc71",
      // Stays close to its centre and keeps chasing a little longer.
      "walkingRadius": 4.5, "lossDelay": 2.0 },)",
                   "");
    }
    if (std::string(c.Name) == "fewer start points than participants") {
      // Any template may come first, so each one must seat all four racers.
      std::string map = Read(copy.Root / "mazes/courtyard.txt");
      int kept = 0;
      // Starting at the first newline leaves the first line alone. kept goes up at each 'r', so
      // the first three stay and later ones become '.', which keeps every row as long as before.
      for (size_t i = map.find('\n'); i < map.size(); ++i)
        if (map[i] == 'r' && ++kept > 3) map[i] = '.';
      // The temporary stream is closed at the end of this statement, so the whole map is written
      // before the load reads it.
      std::ofstream(copy.Root / "mazes/courtyard.txt") << map;
    }
    if (std::string(c.Name) == "too many mazes") {
      // Three templates while the longest chains need four.
      std::ofstream(copy.Root / "mazes.json") << R"({ "mazes": [
        { "name": "One", "map": "mazes/courtyard.txt" },
        { "name": "Two", "map": "mazes/gallery.txt" },
        { "name": "Three", "map": "mazes/spiral.txt" } ] })";
    }
    ContentSet content;
    ContentReport report;
    EXPECT_FALSE(ContentLoader::Load(copy.Root, content, report)) << c.Name;
    std::string all;
    for (const auto& e : report.Errors()) all += e.ToString() + "\n";
    std::string expected = c.Expected;
    // The table leaves Expected empty for two cases, and an empty expression would match any text,
    // so they get their own here. Four mazes with two monsters each need 8.
    if (std::string(c.Name) == "too few monster templates")
      expected =
          R"(levels\.json: levels\[1\]\.portalDatas: needs 8 monsters but monsters\.json has only 7)";
    if (std::string(c.Name) == "too many mazes")
      expected =
          R"(levels\.json: levels\[1\]\.mazeCount: is 4 but mazes\.json has only 3 maze templates)";
    // The search accepts further errors beside the expected one, as a single edit can set off
    // several.
    EXPECT_TRUE(std::regex_search(all, std::regex(expected))) << c.Name << " gave:\n" << all;
  }
}

TEST(MazeMap, FaultsNameTheLineAndColumn) {
  struct Case {
    const char* Name;
    const char* Map;
    const char* Expected;
  };
  const Case cases[] = {
      {"uneven line", "#####\n#AaM#\n#mm~##\n#####\n", "line 3: has 6 cells"},
      {"unknown cell", "#######\n#AaMx~#\n#mm...#\n#######\n",
       "line 2, column 5: unknown cell 'x'"},
      {"open border", "#####\n#AaM.\n#mm~#\n#####\n", "line 2, column 5: the outer ring"},
      {"two single points", "######\n#AaMM#\n#mm~.#\n######\n", "exactly one single-monster point"},
      {"one pair point", "######\n#AaM.#\n#m.~.#\n######\n", "exactly two two-monster points"},
      {"pay point without portal", "######\n#aM..#\n#mm~.#\n######\n",
       "portal 'A' appears 0 time(s)"},
      {"area leaks onto a respawn point", "#######\n#A~M.r#\n#a~mm.#\n#######\n",
       "the area of this monster reaches 'r'"},
      {"too deep", "#####\n#AaM#\n#mm~#\n#...#\n#####\n", "more than the 8 m"},
  };
  for (const Case& c : cases) {
    Content::MazeMap map;
    ContentReport report;
    EXPECT_FALSE(Content::MazeMap::Parse(c.Map, "m.txt", 2.0f, 8.0f, report, map)) << c.Name;
    std::string all;
    for (const auto& e : report.Errors()) all += e.ToString() + "\n";
    // A plain text search, unlike the expressions of the loader cases, so the parentheses in
    // "time(s)" need no escaping.
    EXPECT_NE(all.find(c.Expected), std::string::npos) << c.Name << " gave:\n" << all;
  }
}

TEST(MazeMap, CellsBecomeLocalPositionsAroundTheCentre) {
  // First line is far (+z); note lines are skipped without shifting the reported lines.
  const char* text = "// a note\n#########\n#A.r~.M.#\n#a..~mm*#\n#########\n";
  Content::MazeMap map;
  ContentReport report;
  ASSERT_TRUE(Content::MazeMap::Parse(text, "m.txt", 2.0f, 40.0f, report, map))
      << report.Errors()[0].ToString();
  EXPECT_EQ(map.Width(), 9);
  // The note line is not a row of the map, so four rows remain.
  EXPECT_EQ(map.Height(), 4);
  // The 'r' is at column 3 of 0 to 8, one left of the middle column 4, so x = -1 * 2 = -2. Row 1
  // of 0 to 3 is half a row above the middle at 1.5, so z = 0.5 * 2 = 1.
  EXPECT_EQ(map.RespawnPoints().at(0), Engine::Vec3(-2, 0, 1));
  EXPECT_EQ(map.MonsterPoint(), Engine::Vec3(4, 0, 1));
  // Index 1 is the right-hand 'm' at column 6 of row 2: x = (6 - 4) * 2 = 4 and z = (1.5 - 2) * 2
  // = -1.
  EXPECT_EQ(map.MonsterPairPoints()[1], Engine::Vec3(4, 0, -1));
  EXPECT_EQ(map.CrystalPoints().at(0), Engine::Vec3(6, 0, -1));
  // Has to stop the test on failure, as the next lines dereference the entry.
  ASSERT_TRUE(map.Portals()[0]);
  EXPECT_EQ(map.Portals()[0]->Portal, Engine::Vec3(-6, 0, 1));
  EXPECT_EQ(map.Portals()[0]->PayPoint, Engine::Vec3(-6, 0, -1));
  // The map has no 'B', and the slot for that portal is left empty rather than missing.
  EXPECT_FALSE(map.Portals()[1]);
  // The top and bottom walls merge into one box each.
  EXPECT_EQ(map.WallBoxes(1.6f).front().Size, Engine::Vec3(18, 1.6f, 2));
}

}  // namespace
