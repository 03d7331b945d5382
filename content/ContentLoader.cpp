/*
 * Turns a content folder of JSON files and maze maps into a ContentSet, and gathers faults in a
 * ContentReport instead of stopping at the first bad value. Load runs one loader per data file,
 * then the checks that compare files with each other, then a trial build of the templates; the
 * last two stages run only while the report holds no errors. Loaders read through JsonReader,
 * mostly with the set's own defaults as fallbacks, and append to or overwrite their part of the
 * set. Maze maps are also test-built into navigation meshes, with the answers shared across the
 * process behind a mutex.
 */
#include "content/ContentLoader.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>

#include "content/ContentLimits.h"
#include "content/DataFile.h"
#include "content/GameContent.h"
#include "content/JsonReader.h"
#include "content/TemplateWiring.h"
#include "engine/Navigation/NavMeshBuilder.h"
#include "engine/Navigation/NavigationSystem.h"
#include "game/ViewFields/ViewFieldSettings.h"

#ifndef SHARD_CONTENT_DIR
// A relative path, so it is resolved against the working directory of the process unless the build
// defines its own value.
#define SHARD_CONTENT_DIR "content/data"
#endif

namespace Content {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLevels = "levels.json";
constexpr const char* kMazes = "mazes.json";
constexpr const char* kMonsters = "monsters.json";
constexpr const char* kTeams = "teams.json";
constexpr const char* kEnvironment = "environment.json";
constexpr const char* kPools = "pools.json";
constexpr const char* kScene = "scene.json";
constexpr const char* kParticipants = "participants.json";
constexpr const char* kFootprints = "footprints.json";
constexpr const char* kInterface = "interface.json";
constexpr const char* kCrystals = "crystals.json";

// The position in this array is the team's number: TeamByName casts the index to General::Team,
// and CheckLimits goes back from TeamIndex to the name. The order must therefore follow the enum.
constexpr const char* kTeamNames[General::kTeamCount] = {"PlayerTeam", "Team2", "Team3", "Team4"};

// The classes the pool manager keys on; a pool for anything else could never be taken from.
constexpr const char* kPooledTypes[] = {"StackableCrystal", "DropCrystal", "MazeCrystal",
                                        "CrystalTakeEffect", "Footprint"};

// An empty result tells the loader to return at once, which leaves its part of the set as it was.
// The loaders add no message of their own in that case.
std::optional<nlohmann::json> ReadJson(const fs::path& root, const char* file,
                                       ContentReport& report) {
  return ReadJsonFile(root, file, report);
}

// Names given to more than one entry of a list, each reported once at its second entry with
// every entry that uses it (a list of copies gives one line per name, not one per pair).
class NameCheck {
 public:
  // An empty name is skipped, so several entries without a name are not reported as duplicates of
  // each other.
  void Add(const std::string& name, const JsonReader& entry) {
    if (!name.empty()) _uses[name].push_back(entry);
  }
  // Must run while the parsed JSON that the readers were built over is still alive, which is why
  // loaders call it as their last step. The map sorts by name, so the messages come in
  // alphabetical order and not in file order.
  void Report(const char* what) const {
    for (const auto& [name, entries] : _uses) {
      if (entries.size() < 2) continue;
      std::string where;
      // Lists at most five places. With seven entries of one name the text holds five paths
      // followed by "and 2 more".
      for (size_t i = 0; i < entries.size() && i < 5; ++i)
        where += (i ? ", " : "") + entries[i].Path();
      if (entries.size() > 5) where += " and " + std::to_string(entries.size() - 5) + " more";
      entries[1].Error("name", Quote(name) + " is used by " + std::to_string(entries.size()) + " " +
                                   what + " (" + where + "); names must differ");
    }
  }

 private:
  std::map<std::string, std::vector<JsonReader>> _uses;
};

// Where a map's faults come from: the map file and the mazes.json entry that names it.
std::string MapOwner(size_t index, const std::string& name) {
  // Starts with a space because callers append it straight to a finished message. Index 2 gives "
  // (the map of mazes.json mazes[2] ...)" with the quoted name after it.
  return std::string(" (the map of ") + kMazes + " mazes[" + std::to_string(index) + "] " +
         Quote(name) + ")";
}

// The match is exact, including case. An empty or unknown name gives nullopt, and the callers
// decide how to report that.
std::optional<General::Team> TeamByName(const std::string& name) {
  for (int i = 0; i < General::kTeamCount; ++i)
    if (name == kTeamNames[i]) return static_cast<General::Team>(i);
  return std::nullopt;
}

// The triangles of an axis-aligned box, faces outward.
void AddBox(Engine::NavMeshBuilder& builder, Engine::Vec3 center, Engine::Vec3 size, int area) {
  // Corners are offset from the centre by half the size in each direction.
  const Engine::Vec3 h = size * 0.5f;
  // The bits of a corner's index choose its side: bit 0 is +x, bit 1 is +y, bit 2 is +z. Corner 5
  // (binary 101) is therefore at +x, -y, +z. The face table below depends on this numbering.
  Engine::Vec3 c[8];
  for (int i = 0; i < 8; ++i)
    c[i] = center + Engine::Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
  // Each face wound counter-clockwise seen from outside.
  static constexpr int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  std::vector<Engine::Vec3> tris;
  // Six faces of two triangles with three vertices each make 36 points.
  tris.reserve(36);
  for (const auto& f : kFaces) {
    // Splits the quad along the diagonal from its first to its third corner, and both halves keep
    // its winding. Face {1, 3, 7, 5} becomes the triangles 1, 3, 7 and 1, 7, 5.
    tris.insert(tris.end(), {c[f[0]], c[f[1]], c[f[2]], c[f[0]], c[f[2]], c[f[3]]});
  }
  builder.AddTriangles(tris, area);
}

// The navigation sources a maze adds when it is spawned `z` metres along the chain: its floor
// (walkable) and its walls (obstacles), as the maze template builds them.
void AddMazeSources(Engine::NavMeshBuilder& builder, const MazeMap& map, float wallHeight,
                    float z) {
  // The slab covers the whole grid: 10 by 20 cells of 2 metres give a floor of 20 by 40 metres.
  const Engine::Vec3 floor{float(map.Width()) * map.CellSize(), 0.1f,
                           float(map.Height()) * map.CellSize()};
  // The slab is 0.1 thick and its centre lies at -0.05, so its top face is exactly at height 0.
  // Area 0 marks it as walkable.
  AddBox(builder, {0.0f, -0.05f, z}, floor, 0);
  // Wall boxes come in the maze's own coordinates, so they get the same shift along z as the
  // floor. Area -1 marks them as obstacles.
  for (const MazeMap::Box& box : map.WallBoxes(wallHeight))
    AddBox(builder, box.Center + Engine::Vec3{0.0f, 0.0f, z}, box.Size, -1);
}

// Why a navigation mesh over these mazes, `step` apart, cannot be built; empty when it can.
// The settings are the game's (the scene's navigation surface).
std::string NavMeshProblem(const std::vector<const MazeMap*>& maps, float wallHeight, float step) {
  // A build takes tens of milliseconds, and a process (the tests, a level reload) loads the same
  // content many times: the answer for the same mazes and sizes is kept.
  std::string key = std::to_string(wallHeight) + " " + std::to_string(step);
  // The key spells out everything about the mazes that feeds the build: cell size, width and each
  // cell, in chain order. Changing one cell, or the order of the mazes, gives a new key and so a
  // new build. Anything else that starts to affect the mesh has to be added here, or stale answers
  // would be returned.
  for (const MazeMap* map : maps) {
    key.append("\n").append(std::to_string(map->CellSize())).append(" ");
    key.append(std::to_string(map->Width())).append("\n");
    for (int r = 0; r < map->Height(); ++r)
      for (int c = 0; c < map->Width(); ++c) key += map->At(c, r);
  }
  // Both statics live as long as the process and are shared by every caller, so the map may only
  // be touched with the mutex held.
  static std::mutex mutex;
  static std::map<std::string, std::string> known;
  {
    // The lock covers only the lookup and is released before the slow build, so other threads are
    // not held up meanwhile. The price is that two threads may build the same mazes at once, which
    // is harmless because they reach the same answer.
    const std::lock_guard lock(mutex);
    if (const auto it = known.find(key); it != known.end()) return it->second;
  }
  Engine::NavMeshBuilder builder;
  // Maze i stands at i times step: three mazes with a step of 50 are placed at z 0, 50 and 100. A
  // single maze stands at 0 whatever the step is.
  for (size_t i = 0; i < maps.size(); ++i)
    AddMazeSources(builder, *maps[i], wallHeight, float(i) * step);
  Engine::NavMeshBuildSettings settings;
  // Only the agent radius is set here; the other settings keep the defaults of
  // NavMeshBuildSettings.
  settings.AgentRadius = ContentLoader::kAgentRadius;
  Engine::NavMeshBuildReport result;
  std::string problem;
  // An empty string means success to the callers, so a failure that comes without a message needs
  // a text of its own.
  if (!builder.CanBuild(settings, result))
    problem = result.Message.empty() ? std::string("the build failed") : result.Message;
  const std::lock_guard lock(mutex);
  // Bounded like everything else: a process checking endless different content forgets.
  if (known.size() >= 256) known.clear();
  // Successes are stored too, as empty strings. If another thread stored this key in the meantime,
  // emplace leaves that entry alone, and the local answer is returned either way.
  known.emplace(std::move(key), problem);
  return problem;
}

}  // namespace

fs::path ContentLoader::DefaultRoot() {
  return fs::path(SHARD_CONTENT_DIR);
}

// Returns true only if the report has no errors at the end, so errors already in it from an
// earlier use also make the result false. Warnings do not count. On failure `out` may be partly
// filled and should not be used as finished content.
bool ContentLoader::Load(const fs::path& root, ContentSet& out, ContentReport& report) {
  // The list loaders append, so without this reset a second Load into the same set would add its
  // entries after the old ones.
  out = ContentSet{};
  // With an error code the check does not throw for a folder that is missing or cannot be
  // examined; it simply yields false and is reported as not being a content folder.
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    report.Error(root.string(), "", "is not a content folder");
    return false;
  }
  // Each loader runs even if an earlier one reported errors, so one pass shows the faults of all
  // files together.
  LoadMazes(root, out, report);
  LoadLevels(root, out, report);
  LoadMonsters(root, out, report);
  LoadTeams(root, out, report);
  LoadEnvironment(root, out, report);
  LoadPools(root, out, report);
  LoadScene(root, out, report);
  LoadParticipants(root, out, report);
  LoadFootprints(root, out, report);
  LoadInterface(root, out, report);
  LoadCrystalData(root, out.Crystals, report);
  // Limits across files only mean something once each file is sound on its own.
  if (!report.HasErrors()) CheckLimits(out, report);
  // The templates are built once here, so a component that would miss what it needs is found
  // now and not at its Awake in the middle of a level.
  if (!report.HasErrors()) {
    // A temporary that exists only for the check and is dropped afterwards; nothing from it is
    // kept in the set.
    const GameContent templates(out);
    TemplateWiring::CheckAll(templates, report);
  }
  return !report.HasErrors();
}

void ContentLoader::LoadInterface(const fs::path& root, ContentSet& out, ContentReport& report) {
  // The layout reader takes a file that parses; a file that does not is reported here, with the
  // same bounds as every other data file.
  if (!ReadJson(root, kInterface, report)) return;
  InterfaceLayout::Load(root, out.interfaceLayout, report);
}

// Reloads one data file by its name. The result says only whether the name is known; faults in the
// file show up in the report. The set is not reset and neither the checks across files nor the
// template check run, so the part being loaded should still be empty, because the list loaders
// append to it.
bool ContentLoader::LoadFile(const fs::path& root, std::string_view file, ContentSet& out,
                             ContentReport& report) {
  using Loader = void (*)(const fs::path&, ContentSet&, ContentReport&);
  // The crystal loader takes only its own part of the set, so a lambda without captures adapts it
  // to the common signature. A new data file needs an entry here, in DataFiles and a call in Load.
  static constexpr std::pair<const char*, Loader> kLoaders[] = {
      {kLevels, &LoadLevels},
      {kMazes, &LoadMazes},
      {kMonsters, &LoadMonsters},
      {kTeams, &LoadTeams},
      {kEnvironment, &LoadEnvironment},
      {kPools, &LoadPools},
      {kScene, &LoadScene},
      {kParticipants, &LoadParticipants},
      {kFootprints, &LoadFootprints},
      {kInterface, &LoadInterface},
      {kCrystals, [](const fs::path& r, ContentSet& o, ContentReport& rep) {
         LoadCrystalData(r, o.Crystals, rep);
       }}};
  for (const auto& [name, load] : kLoaders)
    if (file == name) {
      load(root, out, report);
      return true;
    }
  return false;
}

const std::vector<std::string>& ContentLoader::DataFiles() {
  // Built once on the first call, so the returned reference stays valid for later callers.
  static const std::vector<std::string> kFiles = {
      kLevels, kMazes,        kMonsters,   kTeams,     kEnvironment, kPools,
      kScene,  kParticipants, kFootprints, kInterface, kCrystals};
  return kFiles;
}

// Appends one LevelData per object in the list. Whether enough maze and monster templates exist
// for a level is left to CheckLimits, since that depends on other files.
void ContentLoader::LoadLevels(const fs::path& root, ContentSet& out, ContentReport& report) {
  const auto json = ReadJson(root, kLevels, report);
  if (!json) return;
  const JsonReader top(report, kLevels, &*json, "");
  top.Only({"levels"});
  const std::vector<JsonReader> levels = top.Array("levels", true, Limits::kLevels);
  // The Has test keeps this message for a list that was written but yields nothing, and not for a
  // key that is absent.
  if (levels.empty() && top.Has("levels")) top.Error("levels", "needs at least one configuration");
  for (const JsonReader& level : levels) {
    if (!level.IsObject()) {
      level.Error(nullptr, "must be an object { ... }");
      // A bad entry is skipped and the loop goes on, so the entries after it are still checked.
      continue;
    }
    level.Only({"botCrystalDetectRadius", "botSpeed", "mazeCount", "portalDatas"});
    // A default-built level supplies the fallback for each setting that the file leaves out.
    const General::LevelData defaults;
    const float radius =
        level.Float("botCrystalDetectRadius", defaults.BotCrystalDetectRadius(), 0.0f);
    const float speed = level.Float("botSpeed", defaults.BotSpeed(), 0.0f);
    const int mazeCount = level.Int("mazeCount", defaults.MazeCount(), 1, Limits::kMazeCount);
    std::vector<General::PortalData> portals;
    // The position of an entry ties it to the maze at the same position in the chain. Entries that
    // are not objects are reported and not added, so they do not count in the comparison with
    // mazeCount below.
    for (const JsonReader& entry : level.Array("portalDatas", true, Limits::kMazeCount)) {
      if (!entry.IsObject()) {
        entry.Error(nullptr, "must be an object { \"portalCost\": ..., \"hasTwoMonsters\": ... }");
        continue;
      }
      entry.Only({"portalCost", "hasTwoMonsters"});
      const int cost = entry.Int("portalCost", 0, 0, Limits::kPortalCost);
      // An absent cost also reads as 0, so Has limits the warning to entries that name the key.
      if (entry.Has("portalCost") && cost == 0)
        entry.Warning("portalCost", "is 0: such a portal only opens when it is forced open");
      portals.emplace_back(cost, entry.Bool("hasTwoMonsters", false));
    }
    // With mazeCount 3, two portals are an error because the third maze would have no data, while
    // four are only a warning because the fourth is just left over.
    if (int(portals.size()) < mazeCount) {
      level.Error("portalDatas", "has " + std::to_string(portals.size()) +
                                     " entries, fewer than mazeCount " + std::to_string(mazeCount) +
                                     "; every maze needs its own entry");
    } else if (int(portals.size()) > mazeCount) {
      level.Warning("portalDatas", "has " + std::to_string(portals.size()) +
                                       " entries for mazeCount " + std::to_string(mazeCount) +
                                       "; the extra entries are never used");
    }
    // The level is added even if it has faults. That does no harm to Load, which returns false
    // once an error is reported.
    out.Levels.emplace_back(radius, speed, mazeCount, std::move(portals));
  }
}

// Reads the shared maze sizes first and the templates after them. Each template's map is resolved,
// read, parsed and test-built here, so that a broken map is reported with the entry that names it.
void ContentLoader::LoadMazes(const fs::path& root, ContentSet& out, ContentReport& report) {
  const auto json = ReadJson(root, kMazes, report);
  if (!json) return;
  const JsonReader top(report, kMazes, &*json, "");
  top.Only({"step", "cellSize", "wallHeight", "monsterDropHeight", "maxDepth", "mazes"});
  // These sizes must be read before the list: parsing a map needs CellSize and MaxDepth, and the
  // navigation check needs WallHeight and Step.
  out.Step = top.Float("step", out.Step, 1.0f, Limits::kStepMetres);
  out.CellSize = top.Float("cellSize", out.CellSize, 0.5f, 10.0f);
  out.WallHeight = top.Float("wallHeight", out.WallHeight, 0.1f, 100.0f);
  out.MonsterDropHeight = top.Float("monsterDropHeight", out.MonsterDropHeight, 0.0f, 1000.0f);
  out.MaxDepth = top.Float("maxDepth", out.MaxDepth, 1.0f, Limits::kStepMetres);
  // Each value has its own range, but only this comparison relates them. A step of 40 accepts a
  // maxDepth of 39.5 and refuses 40, so there is always a gap between neighbours.
  if (out.MaxDepth >= out.Step)
    top.Error("maxDepth", "must be less than step, or neighbouring mazes would overlap");
  NameCheck names;
  // Maps by resolved path: two entries naming one map read and check it once.
  std::map<fs::path, MazeMap> parsed;
  for (const JsonReader& maze : top.Array("mazes", true, Limits::kMazeTemplates)) {
    if (!maze.IsObject()) {
      maze.Error(nullptr, "must be an object { ... }");
      continue;
    }
    maze.Only({"name", "map", "participantBeginDelay", "respawnDelay", "distanceToParticipants",
               "fillingPercent", "minSpawnDelay", "maxSpawnDelay", "floorColor", "wallColor",
               "wallTopColor"});
    ContentSet::MazeTemplate m;
    m.Name = maze.RequiredString("name");
    m.MapFile = maze.RequiredString("map");
    m.ParticipantBeginDelay = maze.Float("participantBeginDelay", m.ParticipantBeginDelay, 0.0f);
    m.RespawnDelay = maze.Float("respawnDelay", m.RespawnDelay, 0.0f);
    m.DistanceToParticipants = maze.Float("distanceToParticipants", m.DistanceToParticipants, 0.0f);
    // A fraction despite its name: the range is 0 to 1, so a quarter is written as 0.25.
    m.FillingPercent = maze.Float("fillingPercent", m.FillingPercent, 0.0f, 1.0f);
    m.MinSpawnDelay = maze.Float("minSpawnDelay", m.MinSpawnDelay, 0.0f);
    m.MaxSpawnDelay = maze.Float("maxSpawnDelay", m.MaxSpawnDelay, 0.0f);
    m.FloorColor = maze.Color("floorColor", m.FloorColor);
    m.WallColor = maze.Color("wallColor", m.WallColor);
    m.WallTopColor = maze.Color("wallTopColor", m.WallTopColor);
    names.Add(m.Name, maze);
    // Without a usable file name there is nothing to resolve, and m.Map stays as it was
    // default-built.
    if (maze.Has("map") && !m.MapFile.empty()) {
      std::string why;
      // The path is resolved against the content root. If that yields no path, `why` holds the
      // reason and the file is never opened.
      const auto path = ResolveInside(root, m.MapFile, why);
      std::string text;
      if (!path) {
        maze.Error("map", Quote(m.MapFile) + " " + why);
      } else if (const auto known = parsed.find(*path); known != parsed.end()) {
        // Takes a copy of the map already parsed. Its faults are not reported again, so they
        // appear once, with the first entry that named the file.
        m.Map = known->second;
      } else if (!ReadDataFile(*path, Limits::kMapFileBytes, text, why)) {
        maze.Error("map", Quote(m.MapFile) + " " + why);
      } else {
        // A separate report serves two ends: each message can be given its owner before it is
        // passed on, and HasErrors below speaks for this map alone and not for faults found
        // earlier.
        ContentReport mapReport;
        MazeMap::Parse(text, m.MapFile, out.CellSize, out.MaxDepth, mapReport, m.Map);
        // The current size of the list is the index this template gets when it is pushed at the
        // end of the loop.
        const std::string owner = MapOwner(out.Mazes.size(), m.Name);
        for (const ContentReport::Entry& e : mapReport.Errors())
          report.Error(e.File, e.Path, e.Message + owner);
        for (const ContentReport::Entry& e : mapReport.Warnings())
          report.Warning(e.File, e.Path, e.Message + owner);
        // The mesh is tried only for a map that parsed without errors, since a broken one would
        // only add a follow-up message. Mazes joined in a chain are tested later, in CheckLimits.
        if (!mapReport.HasErrors()) {
          const std::string problem = NavMeshProblem({&m.Map}, out.WallHeight, out.Step);
          if (!problem.empty())
            maze.Error("map", "the navigation mesh of maze " + Quote(m.Name) + " (" +
                                  Quote(m.MapFile) + ") cannot be built: " + problem);
        }
        // Stored even when the map has errors, so that a second entry naming the file does not
        // report them again. A file that could not be read is not stored, and each entry naming it
        // gets its own error. The map is copied because m still needs it.
        parsed.emplace(*path, m.Map);
      }
    }
    out.Mazes.push_back(std::move(m));
  }
  names.Report("maze templates");
}

// Appends one template per object. Keys that are left out, and whole groups such as speeds or
// vision, keep the defaults of MonsterTemplate.
void ContentLoader::LoadMonsters(const fs::path& root, ContentSet& out, ContentReport& report) {
  const auto json = ReadJson(root, kMonsters, report);
  if (!json) return;
  const JsonReader top(report, kMonsters, &*json, "");
  top.Only({"monsters"});
  NameCheck names;
  for (const JsonReader& monster : top.Array("monsters", true, Limits::kMonsterTemplates)) {
    if (!monster.IsObject()) {
      monster.Error(nullptr, "must be an object { ... }");
      continue;
    }
    monster.Only({"name", "tint", "scale", "fallDuration", "rageInterval", "speeds",
                  "walkingRadius", "lossDelay", "findingDuration", "coneTints", "coneAlpha",
                  "vision"});
    ContentSet::MonsterTemplate m;
    m.Name = monster.RequiredString("name");
    m.Tint = monster.Color("tint", m.Tint);
    m.Scale = monster.Float("scale", m.Scale, 0.1f, 10.0f);
    m.FallDuration = monster.Float("fallDuration", m.FallDuration, 0.0f);
    m.RageInterval = monster.Float("rageInterval", m.RageInterval, 0.0f);
    m.WalkingRadius = monster.Float("walkingRadius", m.WalkingRadius, 0.0f);
    m.LossDelay = monster.Float("lossDelay", m.LossDelay, 0.0f);
    m.FindingDuration = monster.Float("findingDuration", m.FindingDuration, 0.0f);
    m.ConeAlpha = monster.Float("coneAlpha", m.ConeAlpha, 0.0f, 1.0f);
    // The Has test makes the group optional. Inside a group that is present, a missing colour
    // still falls back to its own default.
    if (monster.Has("coneTints")) {
      const JsonReader tints = monster.Object("coneTints");
      tints.Only({"walking", "attention", "hunting", "toCenter"});
      m.WalkingTint = tints.Color("walking", m.WalkingTint);
      m.AttentionTint = tints.Color("attention", m.AttentionTint);
      m.HuntingTint = tints.Color("hunting", m.HuntingTint);
      m.ToCenterTint = tints.Color("toCenter", m.ToCenterTint);
    }
    if (monster.Has("speeds")) {
      const JsonReader speeds = monster.Object("speeds");
      speeds.Only({"walking", "attention", "hunting"});
      m.WalkingSpeed = speeds.Float("walking", m.WalkingSpeed, 0.0f);
      m.AttentionSpeed = speeds.Float("attention", m.AttentionSpeed, 0.0f);
      m.HuntingSpeed = speeds.Float("hunting", m.HuntingSpeed, 0.0f);
    }
    if (monster.Has("vision")) {
      const JsonReader vision = monster.Object("vision");
      vision.Only(
          {"meshResolution", "range", "wallRange", "killRange", "backRange", "angle", "eyeHeight"});
      m.MeshResolution = vision.Float("meshResolution", m.MeshResolution, 0.1f, 20.0f);
      m.Range = vision.Float("range", m.Range, 0.0f);
      m.WallRange = vision.Float("wallRange", m.WallRange, 0.0f);
      m.KillRange = vision.Float("killRange", m.KillRange, 0.0f);
      m.BackRange = vision.Float("backRange", m.BackRange, 0.0f);
      m.Angle = vision.Float("angle", m.Angle, 0.0f, 360.0f);
      m.EyeHeight = vision.Float("eyeHeight", m.EyeHeight, 0.0f);
      // Compares the final values, so a file that sets only one of the two is checked against the
      // default of the other. Equal values pass; a range of 5 with a killRange of 6 does not.
      if (m.KillRange > m.Range)
        vision.Error("killRange", "is beyond range: the monster would catch what it cannot see");
      // The cone's fan needs a forward and an around ray; without them it cannot be drawn.
      ViewFields::ViewFieldSettings cone;
      cone.MeshResolution = m.MeshResolution;
      cone.Angle = m.Angle;
      // Problem returns null when the cone can be drawn, so the block runs only on a fault.
      if (const char* problem = cone.Problem()) {
        // A stream prints 90 as "90", while std::to_string would give "90.000000".
        std::ostringstream values;
        values << " (angle " << m.Angle << " at meshResolution " << m.MeshResolution << ")";
        // Picks the key the message is attached to. A fan with less than one forward or around
        // step is blamed on the angle, and any other problem on meshResolution.
        const bool fanTooThin = cone.ForwardViewStepsCount() < 1 || cone.AroundViewStepsCount() < 1;
        vision.Error(fanTooThin ? "angle" : "meshResolution", problem + values.str());
      }
    }
    names.Add(m.Name, monster);
    out.Monsters.push_back(std::move(m));
  }
  names.Report("monster templates");
}

// Fills a fixed slot per team instead of appending, so the order of the entries in the file does
// not matter. Each team needs exactly one entry.
void ContentLoader::LoadTeams(const fs::path& root, ContentSet& out, ContentReport& report) {
  const auto json = ReadJson(root, kTeams, report);
  if (!json) return;
  const JsonReader top(report, kTeams, &*json, "");
  top.Only({"teams"});
  // Notes which teams already have their colours; it catches both a second entry and, after the
  // loop, a missing one.
  std::array<bool, General::kTeamCount> seen{};
  for (const JsonReader& entry : top.Array("teams", true, Limits::kTeamEntries)) {
    if (!entry.IsObject()) {
      entry.Error(nullptr, "must be an object { ... }");
      continue;
    }
    entry.Only({"team", "stickman", "portal"});
    const std::string name = entry.RequiredString("team");
    const auto team = TeamByName(name);
    if (!team) {
      // An empty name is not repeated here as an unknown team; the entry is just skipped.
      if (!name.empty())
        entry.Error("team", Quote(name) + " is not a team (PlayerTeam, Team2, Team3, Team4)");
      continue;
    }
    const size_t index = size_t(General::TeamIndex(*team));
    // The first entry stands and the second is refused before any of its colours are read, so two
    // entries are never mixed.
    if (seen[index]) {
      entry.Error("team", Quote(name) + " has a second colour set");
      continue;
    }
    seen[index] = true;
    ContentSet::TeamColors& colors = out.Teams[index];
    const JsonReader s = entry.Object("stickman");
    s.Only({"stickman", "footPrint", "dieEffectMain", "dieEffectTrail", "dieEffectBlood",
            "spawnEffectMain", "spawnEffectVertical", "spawnEffectNova", "spawnEffectSpikes",
            "spawnEffectGlow"});
    // Makes a colour mandatory. A missing key is reported and the read then falls back to an empty
    // colour, so the remaining keys are still checked.
    auto color = [](const JsonReader& r, const char* key) {
      if (!r.Has(key)) r.Error(key, "is missing");
      return r.Color(key, {});
    };
    colors.Stickman.Stickman = color(s, "stickman");
    colors.Stickman.FootPrint = color(s, "footPrint");
    colors.Stickman.DieEffectMain = color(s, "dieEffectMain");
    colors.Stickman.DieEffectTrail = color(s, "dieEffectTrail");
    colors.Stickman.DieEffectBlood = color(s, "dieEffectBlood");
    colors.Stickman.SpawnEffectMain = s.Gradient("spawnEffectMain");
    colors.Stickman.SpawnEffectVertical = s.Gradient("spawnEffectVertical");
    colors.Stickman.SpawnEffectNova = s.Gradient("spawnEffectNova");
    colors.Stickman.SpawnEffectSpikes = s.Gradient("spawnEffectSpikes");
    colors.Stickman.SpawnEffectGlow = color(s, "spawnEffectGlow");
    const JsonReader p = entry.Object("portal");
    p.Only({"portal", "portalOpenZone", "dust", "glow"});
    colors.Portal.Portal = color(p, "portal");
    colors.Portal.PortalOpenZone = p.Gradient("portalOpenZone");
    colors.Portal.Dust = color(p, "dust");
    colors.Portal.Glow = color(p, "glow");
  }
  // Without the Has test, a file lacking the whole list would also get one message for each team.
  // An entry with a misspelt team leads to two errors: the unknown name, and the team left without
  // colours.
  for (int i = 0; i < General::kTeamCount; ++i)
    if (!seen[size_t(i)] && top.Has("teams"))
      top.Error("teams", std::string("has no colour set for ") + kTeamNames[i]);
}

// Appends one kit per object. All four colours are required, and a kit with missing ones is still
// added after they are reported.
void ContentLoader::LoadEnvironment(const fs::path& root, ContentSet& out, ContentReport& report) {
  const auto json = ReadJson(root, kEnvironment, report);
  if (!json) return;
  const JsonReader top(report, kEnvironment, &*json, "");
  top.Only({"kits"});
  for (const JsonReader& kit : top.Array("kits", true, Limits::kEnvironmentKits)) {
    if (!kit.IsObject()) {
      kit.Error(nullptr, "must be an object { ... }");
      continue;
    }
    kit.Only({"name", "skyTop", "skyHorizon", "shadows", "buildings"});
    ContentSet::EnvironmentKit k;
    k.Name = kit.RequiredString("name");
    for (const char* key : {"skyTop", "skyHorizon", "shadows", "buildings"})
      if (!kit.Has(key)) kit.Error(key, "is missing");
    k.SkyTop = kit.Color("skyTop", {});
    k.SkyHorizon = kit.Color("skyHorizon", {});
    k.Shadows = kit.Color("shadows", {});
    k.Buildings = kit.Color("buildings", {});
    out.EnvironmentKits.push_back(std::move(k));
  }
  // Looks at the kits that were accepted and not at the length of the list, so a list holding only
  // invalid entries gets this error as well.
  if (out.EnvironmentKits.empty() && top.Has("kits"))
    top.Error("kits", "needs at least one kit: one is drawn at the start of every level");
}

void ContentLoader::LoadPools(const fs::path& root, ContentSet& out, ContentReport& report) {
  const auto json = ReadJson(root, kPools, report);
  if (!json) return;
  const JsonReader top(report, kPools, &*json, "");
  top.Only({"pools"});
  // Groups the entries by type, so that each repeated type is reported once, at its second entry,
  // with the total number.
  std::map<std::string, std::vector<JsonReader>> byType;
  for (const JsonReader& pool : top.Array("pools", true, Limits::kPools)) {
    if (!pool.IsObject()) {
      pool.Error(nullptr, "must be an object { ... }");
      continue;
    }
    pool.Only({"template", "startSize"});
    ContentSet::PoolParams p;
    p.TemplateName = pool.RequiredString("template");
    p.StartSize = pool.RequiredInt("startSize", 0, Limits::kPoolStartSize);
    bool known = false;
    // Compares contents and not pointers, because TemplateName is a std::string.
    for (const char* type : kPooledTypes) known = known || p.TemplateName == type;
    if (!p.TemplateName.empty() && !known)
      pool.Error("template", Quote(p.TemplateName) +
                                 " is not a pooled type (StackableCrystal, DropCrystal, "
                                 "MazeCrystal, CrystalTakeEffect, Footprint)");
    // Unknown types stay out of the groups; they already have their own error and would otherwise
    // be reported a second time as duplicates.
    if (known) byType[p.TemplateName].push_back(pool);
    out.Pools.push_back(std::move(p));
  }
  for (const auto& [type, entries] : byType)
    if (entries.size() > 1)
      entries[1].Error("template", Quote(type) + " has " + std::to_string(entries.size()) +
                                       " pools; the pool manager keeps one per type");
}

// Changes the scene part of the set in place. The lists botsTeams and finish points are appended
// to, while single values are overwritten, with their current value as the fallback.
void ContentLoader::LoadScene(const fs::path& root, ContentSet& out, ContentReport& report) {
  const auto json = ReadJson(root, kScene, report);
  if (!json) return;
  const JsonReader top(report, kScene, &*json, "");
  top.Only({"botsTeams", "startPriority", "levelNumber", "finish", "camera", "tweens",
            "confettiInterval", "progressBar"});
  ContentSet::Scene& s = out.scene;
  for (const JsonReader& entry : top.Array("botsTeams", true, Limits::kBotsTeams)) {
    const nlohmann::json* node = entry.Node();
    // Anything that is not a string becomes an empty name, which TeamByName refuses, so wrong
    // types and wrong names share one message.
    const std::string name = node && node->is_string() ? node->get<std::string>() : std::string();
    const auto team = TeamByName(name);
    // PlayerTeam is refused because the list is for the others only; CheckLimits puts the player's
    // team in front of this list itself.
    if (!team || *team == General::Team::PlayerTeam) {
      entry.Error(nullptr, "must be \"Team2\", \"Team3\" or \"Team4\"");
      continue;
    }
    bool twice = false;
    for (General::Team t : s.BotsTeams) twice = twice || t == *team;
    if (twice) {
      entry.Error(nullptr, Quote(name) + " is listed twice; every team has one participant");
      continue;
    }
    s.BotsTeams.push_back(*team);
  }
  s.StartPriority = top.Int("startPriority", s.StartPriority, 0, 96);
  s.LevelNumber = top.Int("levelNumber", s.LevelNumber, 0, Limits::kLevelNumber);
  const JsonReader finish = top.Object("finish");
  finish.Only({"points", "cameraPoint"});
  for (const JsonReader& point : finish.Array("points", true, Limits::kFinishPoints)) {
    const nlohmann::json* node = point.Node();
    Engine::Vec3 p;
    // The order of the tests matters: type and size are checked before elements 0 to 2 are
    // accessed. AsFloat writes into p as it goes, so a point that fails halfway is dropped and not
    // stored.
    if (!node || !node->is_array() || node->size() != 3 || !JsonReader::AsFloat((*node)[0], p.x) ||
        !JsonReader::AsFloat((*node)[1], p.y) || !JsonReader::AsFloat((*node)[2], p.z)) {
      point.Error(nullptr, "must be three numbers [x, y, z], each within the range of a float");
      continue;
    }
    s.FinishPoints.push_back(p);
  }
  // The camera point is read only when finish is an object; otherwise it keeps its defaults.
  if (finish.IsObject()) {
    const JsonReader camera = finish.Object("cameraPoint");
    camera.Only({"position", "eulerAngles"});
    s.FinishCameraPoint.Position = camera.Vector("position", s.FinishCameraPoint.Position);
    s.FinishCameraPoint.EulerAngles = camera.Vector("eulerAngles", s.FinishCameraPoint.EulerAngles);
  }
  if (top.Has("camera")) {
    const JsonReader camera = top.Object("camera");
    camera.Only({"offset", "pitch", "fieldOfView", "minHorizontalFieldOfView", "replacingDuration",
                 "finishMovingDuration"});
    s.CameraOffset = camera.Vector("offset", s.CameraOffset);
    s.CameraPitch = camera.Float("pitch", s.CameraPitch, 0.0f, 90.0f);
    s.CameraFieldOfView = camera.Float("fieldOfView", s.CameraFieldOfView, 10.0f, 120.0f);
    s.CameraMinHorizontalFieldOfView =
        camera.Float("minHorizontalFieldOfView", s.CameraMinHorizontalFieldOfView, 0.0f, 120.0f);
    s.ReplacingDuration = camera.Float("replacingDuration", s.ReplacingDuration, 0.0f);
    s.FinishMovingDuration = camera.Float("finishMovingDuration", s.FinishMovingDuration, 0.0f);
  }
  if (top.Has("tweens")) {
    const JsonReader tweens = top.Object("tweens");
    tweens.Only({"tweenCapacity", "sequenceCapacity"});
    s.TweenCapacity = tweens.Int("tweenCapacity", s.TweenCapacity, 1, Limits::kTweenCapacity);
    s.SequenceCapacity =
        tweens.Int("sequenceCapacity", s.SequenceCapacity, 1, Limits::kSequenceCapacity);
  }
  s.ConfettiInterval = top.Float("confettiInterval", s.ConfettiInterval, 0.0f);
  if (top.Has("progressBar")) {
    const JsonReader bar = top.Object("progressBar");
    bar.Only({"cellsMargin"});
    s.CellsMargin = bar.Float("cellsMargin", s.CellsMargin, 0.0f);
  }
}

// Overwrites the participants part in place. The groups player and bot are read without the Has
// test that LoadScene puts before its optional groups.
void ContentLoader::LoadParticipants(const fs::path& root, ContentSet& out, ContentReport& report) {
  const auto json = ReadJson(root, kParticipants, report);
  if (!json) return;
  const JsonReader top(report, kParticipants, &*json, "");
  top.Only({"player", "bot", "immortalDelay"});
  ContentSet::Participants& p = out.participants;
  p.ImmortalDelay = top.Float("immortalDelay", p.ImmortalDelay, 0.0f);
  const JsonReader player = top.Object("player");
  player.Only({"speed"});
  p.PlayerSpeed = player.Float("speed", p.PlayerSpeed, 0.0f);
  const JsonReader bot = top.Object("bot");
  bot.Only({"wanderRadius", "stunDuration", "stunPreFinish", "calmDelay", "braveDuration",
            "stuckSeconds", "escapeRadius", "wallRadius", "monsterDetectRadius", "minCostPercent",
            "maxCostPercent", "stunPercent", "diePercent", "stoppingDistance"});
  p.BotWanderRadius = bot.Float("wanderRadius", p.BotWanderRadius, 0.0f);
  p.StunDuration = bot.Float("stunDuration", p.StunDuration, 0.0f);
  p.StunPreFinish = bot.Float("stunPreFinish", p.StunPreFinish, 0.0f);
  p.CalmDelay = bot.Float("calmDelay", p.CalmDelay, 0.0f);
  p.BraveDuration = bot.Float("braveDuration", p.BraveDuration, 0.0f);
  p.StuckSeconds = bot.Float("stuckSeconds", p.StuckSeconds, 0.0f);
  // Has to follow both reads, since either value may come from the file or from the defaults.
  // Equal durations are allowed.
  if (p.StunPreFinish > p.StunDuration) bot.Error("stunPreFinish", "is longer than stunDuration");
  p.EscapeRadius = bot.Float("escapeRadius", p.EscapeRadius, 0.0f);
  p.WallRadius = bot.Float("wallRadius", p.WallRadius, 0.0f);
  p.MonsterDetectRadius = bot.Float("monsterDetectRadius", p.MonsterDetectRadius, 0.0f);
  // The values named Percent are fractions from 0 to 1. A minimum equal to the maximum passes the
  // check below; 0.8 against 0.5 is an error.
  p.MinCostPercent = bot.Float("minCostPercent", p.MinCostPercent, 0.0f, 1.0f);
  p.MaxCostPercent = bot.Float("maxCostPercent", p.MaxCostPercent, 0.0f, 1.0f);
  if (p.MinCostPercent > p.MaxCostPercent) bot.Error("minCostPercent", "is above maxCostPercent");
  p.StunPercent = bot.Float("stunPercent", p.StunPercent, 0.0f, 1.0f);
  p.DiePercent = bot.Float("diePercent", p.DiePercent, 0.0f, 1.0f);
  p.BotStoppingDistance = bot.Float("stoppingDistance", p.BotStoppingDistance, 0.0f);
}

// One file fills two parts of the set, the footprints and the counter, each from its own object.
void ContentLoader::LoadFootprints(const fs::path& root, ContentSet& out, ContentReport& report) {
  const auto json = ReadJson(root, kFootprints, report);
  if (!json) return;
  const JsonReader top(report, kFootprints, &*json, "");
  top.Only({"footprint", "counter"});
  ContentSet::Footprints& f = out.footprints;
  const JsonReader print = top.Object("footprint");
  print.Only({"lifetime", "fadeDuration", "width", "length", "feetApart"});
  f.Lifetime = print.Float("lifetime", f.Lifetime, 0.0f, 30.0f);
  f.FadeDuration = print.Float("fadeDuration", f.FadeDuration, 0.0f, 30.0f);
  // The lower bound of 0.01 keeps width and length above zero, while feetApart may be 0.
  f.Width = print.Float("width", f.Width, 0.01f, 5.0f);
  f.Length = print.Float("length", f.Length, 0.01f, 5.0f);
  f.FeetApart = print.Float("feetApart", f.FeetApart, 0.0f, 5.0f);
  ContentSet::Counter& c = out.counter;
  const JsonReader counter = top.Object("counter");
  counter.Only({"height", "minValueForChange", "heightStep", "width", "badgeHeight", "cornerRadius",
                "backColor", "fontSize", "textColor", "outlineColor", "outlineWidth"});
  c.Height = counter.Float("height", c.Height, 0.0f, 50.0f);
  c.MinValueForChange = counter.Int("minValueForChange", c.MinValueForChange, 0);
  c.HeightStep = counter.Float("heightStep", c.HeightStep, 0.0f, 5.0f);
  c.Width = counter.Float("width", c.Width, 1.0f, 2000.0f);
  c.BadgeHeight = counter.Float("badgeHeight", c.BadgeHeight, 1.0f, 2000.0f);
  c.CornerRadius = counter.Float("cornerRadius", c.CornerRadius, 0.0f, 1000.0f);
  c.BackColor = counter.Color("backColor", c.BackColor);
  c.FontSize = counter.Float("fontSize", c.FontSize, 1.0f, 500.0f);
  c.TextColor = counter.Color("textColor", c.TextColor);
  c.OutlineColor = counter.Color("outlineColor", c.OutlineColor);
  c.OutlineWidth = counter.Float("outlineWidth", c.OutlineWidth, 0.0f, 50.0f);
}

// Compares the files with each other and only reads the set. Load calls it when the loaders found
// no errors, so faults reported here are not side effects of a file that failed to load.
void ContentLoader::CheckLimits(const ContentSet& content, ContentReport& report) {
  const int mazeTemplates = int(content.Mazes.size());
  const int monsterTemplates = int(content.Monsters.size());
  for (size_t i = 0; i < content.Levels.size(); ++i) {
    const General::LevelData& level = content.Levels[i];
    const std::string path = "levels[" + std::to_string(i) + "]";
    if (level.MazeCount() > mazeTemplates)
      report.Error(kLevels, path + ".mazeCount",
                   "is " + std::to_string(level.MazeCount()) + " but " + kMazes + " has only " +
                       std::to_string(mazeTemplates) +
                       " maze templates; a chain never uses a template twice");
    int monstersNeeded = 0;
    // Stops at mazeCount, so leftover portal entries do not raise the demand, and at the end of
    // the list, so the index stays in range. Three mazes with hasTwoMonsters true, false, true
    // need 2 + 1 + 2 = 5 monster templates.
    for (int m = 0; m < level.MazeCount() && m < int(level.PortalDatas().size()); ++m)
      monstersNeeded += level.PortalDatas()[size_t(m)].HasTwoMonsters() ? 2 : 1;
    if (monstersNeeded > monsterTemplates)
      report.Error(kLevels, path + ".portalDatas",
                   "needs " + std::to_string(monstersNeeded) + " monsters but " + kMonsters +
                       " has only " + std::to_string(monsterTemplates) +
                       " monster templates; a level never uses a template twice");
  }
  if (content.Levels.empty()) report.Error(kLevels, "levels", "needs at least one configuration");
  // LoadMazes has no such check of its own. With no templates, the loop over mazes and the chain
  // test below do nothing.
  if (content.Mazes.empty()) report.Error(kMazes, "mazes", "needs at least one maze template");

  const int participants = content.ParticipantCount();
  for (size_t i = 0; i < content.Mazes.size(); ++i) {
    const ContentSet::MazeTemplate& maze = content.Mazes[i];
    // Any template can be drawn as the first maze, so each must seat every participant.
    const std::string owner = MapOwner(i, maze.Name);
    const int points = int(maze.Map.RespawnPoints().size());
    if (points < participants)
      report.Error(maze.MapFile, "",
                   "has " + std::to_string(points) + " respawn points 'r', fewer than the " +
                       std::to_string(participants) +
                       " participants that start on them when this maze comes first" + owner);
    // The player's team always takes part, so it is added before the teams listed in the scene.
    // Teams that do not take part may lack a portal in a map.
    std::vector<General::Team> teams{General::Team::PlayerTeam};
    teams.insert(teams.end(), content.scene.BotsTeams.begin(), content.scene.BotsTeams.end());
    for (General::Team team : teams) {
      const int t = General::TeamIndex(team);
      if (!maze.Map.Portals()[size_t(t)])
        report.Error(maze.MapFile, "",
                     std::string("has no portal '") + MazeMap::PortalLetter(t) + "' for " +
                         kTeamNames[t] + ", which takes part (scene.json botsTeams)" + owner);
    }
  }
  // The longest chain of the most involved mazes must still get one navigation mesh.
  int longest = 0;
  for (const General::LevelData& level : content.Levels)
    longest = std::max(longest, level.MazeCount());
  // A chain of one needs no test, because LoadMazes tried each map alone. A chain longer than the
  // list of templates is already reported above and would read past the end of byWalls.
  if (longest > 1 && longest <= mazeTemplates) {
    std::vector<const ContentSet::MazeTemplate*> byWalls;
    for (const ContentSet::MazeTemplate& maze : content.Mazes) byWalls.push_back(&maze);
    // Sorts pointers, so no template is copied. The count of wall boxes stands for how involved a
    // maze is, and the height passed in does not matter to the comparison beyond that. Stable
    // sorting keeps equal mazes in file order, so the choice is repeatable. With counts of 40, 90
    // and 60 and a longest chain of 2, the mazes with 90 and 60 are tested.
    std::stable_sort(byWalls.begin(), byWalls.end(), [&](const auto* a, const auto* b) {
      return a->Map.WallBoxes(1.0f).size() > b->Map.WallBoxes(1.0f).size();
    });
    std::vector<const MazeMap*> chain;
    std::string names;
    for (int i = 0; i < longest; ++i) {
      // Points into the content passed in, which outlives the check.
      chain.push_back(&byWalls[size_t(i)]->Map);
      names += (i ? ", " : "") + Quote(byWalls[size_t(i)]->Name);
    }
    // This is where Step matters, as it sets the distance between the mazes. One chain is tried
    // and not every combination, which keeps the number of slow builds at one.
    const std::string problem = NavMeshProblem(chain, content.WallHeight, content.Step);
    if (!problem.empty())
      report.Error(kLevels, "mazeCount",
                   "a chain of " + std::to_string(longest) + " mazes (" + names +
                       ") cannot get a navigation mesh: " + problem);
  }
  // Every participant needs a finish point of its own. The number of participants comes from the
  // set as a whole, so the comparison is made here and not in LoadScene.
  if (int(content.scene.FinishPoints.size()) < participants)
    report.Error(kScene, "finish.points",
                 "has " + std::to_string(content.scene.FinishPoints.size()) +
                     " points, fewer than the " + std::to_string(participants) +
                     " participants that can finish");
  if (content.scene.LevelNumber < 0)
    report.Error(kScene, "levelNumber", "must be 0 (use the stored level) or a level number");
}

}  // namespace Content
