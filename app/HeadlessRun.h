#pragma once
// The game without a window: the real game scene stepped at a fixed frame length as fast as the
// machine allows, optionally played by the autopilot, with what happened collected for a summary
// line and a JSON report. The end-to-end tests drive it the same way the command line does.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/GameSession.h"
#include "autoplay/Autopilot.h"
#include "game/General/Team.h"

namespace General {
class LevelConditionController;
}
namespace Mazes::Portals {
class Portal;
class PortalData;
}  // namespace Mazes::Portals
namespace Participants {
class Participant;
}

namespace App {

// One participant's race, as the report lists it.
struct ParticipantResult {
  std::string Team;  // as in HeadlessResult::places
  bool Bot = false;
  int Place = 0;                // 0 while unfinished
  double FinishSeconds = -1.0;  // game seconds at the finish; < 0 while unfinished
  int Deaths = 0;
  int MazesPaid = 0;        // mazes left through a portal its team's own payments opened
  int MazesOpenedFree = 0;  // mazes left through a portal forced open
};

struct HeadlessResult {
  int Level = 0;
  std::optional<uint64_t> Seed;
  bool Finished = false;
  int PlayerPlace = 0;                // 0 while unfinished
  std::map<std::string, int> Places;  // every spawned team's name to its place, 0 while unfinished
  double GameSeconds = 0.0;           // to the player's finish, or the whole run
  int PlayerDeaths = 0;
  int CrystalsPaid = 0;  // into the player's portals
  // Whether the level number the game holds is the one on disk; when it is not (the data folder
  // could not be written), `storeError` says why and `storedLevelAfter` is what the disk holds
  // (nothing when it holds no number or cannot be read).
  bool Stored = true;
  std::optional<int> StoredLevelAfter;
  std::string StoreError;
  int64_t Frames = 0;
  std::vector<ParticipantResult> Participants;  // in spawn order, the player first

  std::string Summary() const;
  std::string ToJson() const;
};

class HeadlessRun {
 public:
  struct Settings {
    double FrameSeconds = 1.0 / 60.0;  // [Limits: > 0]
    int64_t MaxFrames = 60 * 60;       // [Limits: >= 0]
    bool Autoplay = false;
    // Without the autopilot: tap the start screen once per load, then leave the pointer alone,
    // so the player stands and only the bots race.
    bool Idle = false;
    // Game seconds the run goes on after the player's finish, so that bots right behind get
    // their places. A run without autoplay never stops early.
    double TailSeconds = 0.5;
    // Only written into the report: the session was seeded with it.
    std::optional<uint64_t> Seed;
  };

  HeadlessRun(GameSession& session, Settings settings);
  ~HeadlessRun();
  HeadlessRun(const HeadlessRun&) = delete;
  HeadlessRun& operator=(const HeadlessRun&) = delete;

  // One frame (the autopilot's pointer first). False once the run is over.
  bool Step();
  // Steps until the run is over.
  const HeadlessResult& Run();
  bool Done() const;
  const HeadlessResult& Result();
  Autoplay::Autopilot* GetAutopilot() { return _autopilot.get(); }

 private:
  void Track();
  void Untrack();

  GameSession& _session;
  Settings _settings;
  std::unique_ptr<Autoplay::Autopilot> _autopilot;
  HeadlessResult _result;
  uint64_t _trackedLoad = UINT64_MAX;
  size_t _trackedParticipants = 0;
  struct Subscription {
    Participants::Participant* Participant;
    uint64_t Finished;
    uint64_t Died;
  };
  struct PortalWatch {
    Mazes::Portals::Portal* Portal;
    Mazes::Portals::PortalData* Data;
    uint64_t Paid;
    uint64_t Passed;
    bool PaidOpen;  // a payment took the cost to 0, not a forced opening
  };
  ParticipantResult* ResultOf(General::Team team);
  bool AllBotsFinished() const;
  General::LevelConditionController* _level = nullptr;
  uint64_t _levelToken = 0;
  std::vector<Subscription> _subscriptions;
  std::vector<std::pair<Mazes::Portals::PortalData*, uint64_t>> _paySubscriptions;
  // Every team's portals, for how each participant left each maze. Boxed: the handlers keep
  // a pointer to their entry.
  std::vector<std::unique_ptr<PortalWatch>> _portalWatches;
  std::map<const Mazes::Portals::PortalData*, int>
      _costs;  // the player's portals, cost when first seen
  double _finishedAt = -1.0;
  int64_t _frames = 0;
  int64_t _framesSinceLoad = 0;
};

}  // namespace App
