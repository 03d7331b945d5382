#pragma once
// The bounds the content checker holds every data file to (listed for designers in
// docs/limits.md). Each is far above what the shipped content uses, and low enough that content
// which passes the checker can be loaded and played without running out of memory or time: a
// list or count past its bound is one error naming the file and the field, and the entries past
// the bound are not read.
#include <cstddef>

namespace Content::Limits {

// Bytes of one JSON data file; past it the file is refused before it is parsed.
inline constexpr std::size_t kJsonFileBytes = 128u * 1024u * 1024u;
// Bytes of one maze map file (a map of the largest size is under 11 KiB).
inline constexpr std::size_t kMapFileBytes = 1024u * 1024u;
// Values (numbers, strings, arrays, objects) in one JSON file; the shipped files hold a few
// thousand at most.
inline constexpr std::size_t kJsonValues = 1000000;
// Nesting of arrays and objects in a JSON file (the shipped files nest 5 deep).
inline constexpr int kJsonDepth = 64;

// Any list a reader takes without a bound of its own.
inline constexpr int kListEntries = 1024;
inline constexpr int kLevels = 1000;          // levels.json levels
inline constexpr int kMazeCount = 16;         // levels.json mazeCount, and portalDatas per level
inline constexpr int kPortalCost = 10000;     // levels.json portalCost
inline constexpr int kMazeTemplates = 64;     // mazes.json mazes
inline constexpr int kMonsterTemplates = 64;  // monsters.json monsters
inline constexpr int kEnvironmentKits = 64;   // environment.json kits
inline constexpr int kTeamEntries = 4;        // teams.json teams: one per team
inline constexpr int kPools = 16;             // pools.json pools
// pools.json startSize: copies made up front, so it bounds the scene's size at start.
inline constexpr int kPoolStartSize = 2000;
// scene.json levelNumber: the level played whatever is stored; the next level is one more.
inline constexpr int kLevelNumber = 1000000;
inline constexpr int kBotsTeams = 3;             // scene.json botsTeams
inline constexpr int kFinishPoints = 16;         // scene.json finish.points
inline constexpr int kTweenCapacity = 100000;    // scene.json tweens.tweenCapacity
inline constexpr int kSequenceCapacity = 10000;  // scene.json tweens.sequenceCapacity
inline constexpr int kCurveKeys = 64;            // keys of a curve or a colour gradient

// Maze maps. A chain of kMazeCount mazes `step` apart, each at most kMapWidthMetres wide, fits in
// one navigation tile; the depth of a map is bounded by mazes.json maxDepth (< step).
inline constexpr int kMapColumns = 100;
inline constexpr int kMapRows = 100;
inline constexpr float kMapWidthMetres = 100.0f;
inline constexpr float kStepMetres = 200.0f;  // mazes.json step
// Crystal points '*' of one map (the shipped maps have up to 38): every point can hold a crystal
// at once, so this bounds the crystals a maze keeps alive and moving.
inline constexpr int kMapCrystalPoints = 250;

}  // namespace Content::Limits
