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

#include "app/Autopilot.h"
#include "app/GameSession.h"

namespace General {
class LevelConditionController;
}
namespace Mazes::Portals {
class PortalData;
}
namespace Participants {
class Participant;
}

namespace App {

struct HeadlessResult {
  int level = 0;
  bool finished = false;
  int playerPlace = 0;               // 0 while unfinished
  std::map<std::string, int> places;  // every spawned team's name to its place, 0 while unfinished
  double gameSeconds = 0.0;          // to the player's finish, or the whole run
  int playerDeaths = 0;
  int crystalsPaid = 0;              // into the player's portals
  // Whether the level number the game holds is the one on disk; when it is not (the data folder
  // could not be written), `storeError` says why and `storedLevelAfter` is what the disk holds
  // (nothing when it holds no number or cannot be read).
  bool stored = true;
  std::optional<int> storedLevelAfter;
  std::string storeError;
  int64_t frames = 0;

  std::string Summary() const;
  std::string ToJson() const;
};

class HeadlessRun {
 public:
  struct Settings {
    double frameSeconds = 1.0 / 60.0;  // [Limits: > 0]
    int64_t maxFrames = 60 * 60;       // [Limits: >= 0]
    bool autoplay = false;
    // Without the autopilot: tap the start screen once per load, then leave the pointer alone,
    // so the player stands and only the bots race.
    bool idle = false;
    // Game seconds the run goes on after the player's finish, so that bots right behind get
    // their places. A run without autoplay never stops early.
    double tailSeconds = 0.5;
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
  Autopilot* GetAutopilot() { return _autopilot.get(); }

 private:
  void Track();
  void Untrack();

  GameSession& _session;
  Settings _settings;
  std::unique_ptr<Autopilot> _autopilot;
  HeadlessResult _result;
  uint64_t _trackedLoad = UINT64_MAX;
  size_t _trackedParticipants = 0;
  struct Subscription {
    Participants::Participant* participant;
    uint64_t finished;
    uint64_t died;
  };
  General::LevelConditionController* _level = nullptr;
  uint64_t _levelToken = 0;
  std::vector<Subscription> _subscriptions;
  std::vector<std::pair<Mazes::Portals::PortalData*, uint64_t>> _paySubscriptions;
  std::map<const Mazes::Portals::PortalData*, int> _costs;  // the player's portals, cost when first seen
  double _finishedAt = -1.0;
  int64_t _frames = 0;
  int64_t _framesSinceLoad = 0;
};

}  // namespace App
