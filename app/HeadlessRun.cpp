/*
 * Plays a game session frame by frame without a window and gathers what happened into one result,
 * printable as a line or as JSON. Step supplies the input, advances the scene by a fixed time and
 * then calls Track, which subscribes to newly appeared objects; their callbacks fill the result
 * during later frames. Subscriptions belong to one load of the scene, so Step compares load counts
 * and calls Untrack before it touches anything after a reload. Result adds the clock, the frame
 * count and the state of the stored level.
 */
#include "app/HeadlessRun.h"

#include <algorithm>
#include <cstdio>

#include "autoplay/Finger.h"
#include "engine/Core/Scene.h"
#include "engine/Storage/SettingsStore.h"
#include "game/General/Finish.h"
#include "game/General/LevelConditionController.h"
#include "game/General/ParticipantsSpawner.h"
#include "game/Mazes/Maze.h"
#include "game/Mazes/MazeCreator.h"
#include "game/Mazes/Portals/Portal.h"
#include "game/Mazes/Portals/PortalData.h"
#include "game/Participants/Participant.h"
#include "game/Participants/Player/Player.h"

namespace App {

namespace {

// These names are the keys of Places and the way ResultOf finds an entry, so two teams must not
// share one.
const char* TeamName(General::Team team) {
  switch (team) {
    case General::Team::PlayerTeam:
      return "PlayerTeam";
    case General::Team::Team2:
      return "Team2";
    case General::Team::Team3:
      return "Team3";
    case General::Team::Team4:
      return "Team4";
  }
  return "Unknown";
}

}  // namespace

// A place of 0 is shown as "-", meaning that the team has not finished.
std::string HeadlessResult::Summary() const {
  std::string places_;
  for (const auto& [team, place] : Places)
    places_ += (places_.empty() ? "" : ", ") + team + " " + (place ? std::to_string(place) : "-");
  char line[256];
  // The temporary string behind c_str() lives until the end of the full expression, so the pointer
  // is valid during the call. Text beyond 255 characters would be cut; the list of places is
  // joined outside this buffer.
  std::snprintf(
      line, sizeof line, "level %d: %s, %.2f game seconds, %d deaths, %d crystals paid", Level,
      Finished ? ("finished in place " + std::to_string(PlayerPlace)).c_str() : "not finished",
      GameSeconds, PlayerDeaths, CrystalsPaid);
  const std::string onDisk =
      StoredLevelAfter ? "level " + std::to_string(*StoredLevelAfter) : std::string("no level");
  return std::string(line) + "; places: " + (places_.empty() ? "none" : places_) +
         (Stored ? (StoredLevelAfter ? "; stored " + onDisk : std::string("; no level stored"))
                 : "; progress NOT stored (" + StoreError + "); the disk holds " + onDisk);
}

// Balance::ReadReport looks fields up by these key names, among them level, finished, player_place
// and participants. Renaming one here makes the batch count the race as failed.
std::string HeadlessResult::ToJson() const {
  std::string places_;
  for (const auto& [team, place] : Places)
    places_ += (places_.empty() ? "" : ", ") + ("\"" + team + "\": ") + std::to_string(place);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", GameSeconds);
  std::string list;
  for (const ParticipantResult& p : Participants) {
    // A negative finish time means the participant did not arrive, and it is written as null
    // rather than as a number.
    char finish[32] = "null";
    if (p.FinishSeconds >= 0.0) std::snprintf(finish, sizeof finish, "%.3f", p.FinishSeconds);
    list += std::string(list.empty() ? "" : ",") + "\n    {\"team\": \"" + p.Team +
            "\", \"bot\": " + (p.Bot ? "true" : "false") +
            ", \"place\": " + std::to_string(p.Place) + ", \"finish_seconds\": " + finish +
            ", \"deaths\": " + std::to_string(p.Deaths) +
            ", \"mazes_paid\": " + std::to_string(p.MazesPaid) +
            ", \"mazes_opened_free\": " + std::to_string(p.MazesOpenedFree) + "}";
  }
  return "{\n  \"level\": " + std::to_string(Level) +
         ",\n  \"seed\": " + (Seed ? std::to_string(*Seed) : std::string("null")) +
         ",\n  \"finished\": " + (Finished ? "true" : "false") +
         ",\n  \"player_place\": " + std::to_string(PlayerPlace) + ",\n  \"places\": {" + places_ +
         "},\n  \"game_seconds\": " + seconds +
         ",\n  \"player_deaths\": " + std::to_string(PlayerDeaths) +
         ",\n  \"crystals_paid\": " + std::to_string(CrystalsPaid) +
         ",\n  \"stored\": " + (Stored ? "true" : "false") + ",\n  \"stored_level_after\": " +
         (StoredLevelAfter ? std::to_string(*StoredLevelAfter) : std::string("null")) +
         ",\n  \"frames\": " + std::to_string(Frames) + ",\n  \"participants\": [" + list +
         (list.empty() ? "" : "\n  ") + "]\n}\n";
}

HeadlessRun::HeadlessRun(GameSession& session, Settings settings)
    : _session(session), _settings(settings) {
  // Written as a negation so that NaN is replaced as well as zero and negative values; a
  // comparison with <= 0 would let NaN through.
  if (!(_settings.FrameSeconds > 0.0)) _settings.FrameSeconds = 1.0 / 60.0;
  if (_settings.MaxFrames < 0) _settings.MaxFrames = 0;
  if (_settings.Autoplay) _autopilot = std::make_unique<Autoplay::Autopilot>(session.GetScene());
  _result.Seed = _settings.Seed;
}

// The callbacks capture this object, so they must be gone before it is. The session is held by
// reference and has to outlive the run.
HeadlessRun::~HeadlessRun() {
  Untrack();
}

// The pointer leads into a vector and is good only until the next entry is added; callers use it
// at once and do not keep it.
ParticipantResult* HeadlessRun::ResultOf(General::Team team) {
  for (ParticipantResult& p : _result.Participants)
    if (p.Team == TeamName(team)) return &p;
  return nullptr;
}

// Without any bots the answer is false. Before the first participants are tracked the list is
// empty, and a standing run would otherwise end before its first frame.
bool HeadlessRun::AllBotsFinished() const {
  int bots = 0;
  for (const ParticipantResult& p : _result.Participants) {
    if (!p.Bot) continue;
    if (p.Place == 0) return false;
    ++bots;
  }
  return bots > 0;
}

// The frame limit holds in every mode. An autopilot run also ends TailSeconds after the player's
// finish: with a finish at 80 s and a tail of 2 s, once the clock reaches 82 s. _finishedAt is
// negative until then.
bool HeadlessRun::Done() const {
  if (_frames >= _settings.MaxFrames) return true;
  // Standing, the player never arrives: the race is over once every bot is.
  if (_settings.Idle && AllBotsFinished()) return true;
  return _settings.Autoplay && _finishedAt >= 0.0 &&
         _session.GetScene().GetTime().Now() >= _finishedAt + _settings.TailSeconds;
}

// Advances one frame and returns whether another should follow. Once the run is done, further
// calls change nothing.
bool HeadlessRun::Step() {
  if (Done()) return false;
  Engine::Scene& scene = _session.GetScene();
  // A reload (next level, restart) replaces every object: what was tracked is gone with it.
  if (scene.LoadCount() != _trackedLoad) {
    Untrack();
    _trackedLoad = scene.LoadCount();
    _framesSinceLoad = 0;
  }
  if (_autopilot) {
    _autopilot->Step(_session.Objects());
  } else if (_settings.Idle && _framesSinceLoad <= Autoplay::Autopilot::kTapFrame + 1) {
    // The same tap as the autopilot's: pressed once the level is laid out, released next frame.
    Autoplay::Finger(scene).Touch(_framesSinceLoad == Autoplay::Autopilot::kTapFrame);
  }
  // Counted before the frame runs, so the input above sees 0 on the first frame after a load.
  ++_framesSinceLoad;
  scene.Frame(_settings.FrameSeconds);
  ++_frames;
  // Runs after the frame so that objects created during it are subscribed before the next one
  // starts.
  Track();
  return !Done();
}

const HeadlessResult& HeadlessRun::Run() {
  while (Step()) {
  }
  return Result();
}

// Called after each frame and adds only what is not yet tracked, since participants and portals
// may appear some frames after the load.
void HeadlessRun::Track() {
  const Content::GameScene::Objects& o = _session.Objects();
  Engine::Scene& scene = _session.GetScene();
  // The frame just run may have reloaded the scene. The old bookkeeping is then still in place, so
  // tracking waits until the next Step has cleared it.
  if (scene.LoadCount() != _trackedLoad) return;
  if (o.Level && !_level) {
    _level = o.Level;
    // Read once the level has started: finishing moves the number on to the next level.
    if (_result.Level == 0) _result.Level = o.Level->Number();
    _levelToken = o.Level->Finished.SubscribeFn([this, &scene](bool, int32_t place) {
      // The first finish is the one reported; a later one, after a reload, does not overwrite it.
      if (_result.Finished) return;
      _result.Finished = true;
      _result.PlayerPlace = place;
      _finishedAt = scene.GetTime().Now();
    });
  }
  if (!o.Participants) return;
  const auto& participants = o.Participants->Participants();
  // Continues after the participants already seen, so none is subscribed twice within a load.
  for (size_t i = _trackedParticipants; i < participants.size(); ++i) {
    Participants::Participant* p = participants[i];
    General::Finish* finish = o.Finish;
    Subscription s{p, 0, 0};
    // emplace leaves an existing entry alone, as does the ResultOf test below. Places and death
    // counts therefore carry over a restart.
    _result.Places.emplace(TeamName(p->Team()), 0);
    if (!ResultOf(p->Team())) {
      ParticipantResult entry;
      entry.Team = TeamName(p->Team());
      entry.Bot = p->Team() != General::Team::PlayerTeam;
      _result.Participants.push_back(entry);
    }
    s.Finished = p->Finished.SubscribeFn([this, finish, &scene](Participants::Participant& who) {
      const int place = finish ? finish->CurrentIndex() : 0;
      _result.Places[TeamName(who.Team())] = place;
      if (ParticipantResult* entry = ResultOf(who.Team())) {
        entry->Place = place;
        entry->FinishSeconds = scene.GetTime().Now();
      }
    });
    s.Died = p->Died.SubscribeFn([this](Participants::Participant& who) {
      if (who.Team() == General::Team::PlayerTeam) ++_result.PlayerDeaths;
      if (ParticipantResult* entry = ResultOf(who.Team())) ++entry->Deaths;
    });
    _subscriptions.push_back(s);
  }
  _trackedParticipants = participants.size();
  // Paying lowers a cost one crystal at a time as each leaves the payer; forcing a portal open
  // drops it to 0 without a payment, and is not counted.
  if (o.MazeCreator)
    for (Mazes::Maze* maze : o.MazeCreator->Mazes())
      for (Mazes::Portals::Portal* portal : maze->Portals()) {
        auto* data = portal->GetComponent<Mazes::Portals::PortalData>();
        if (data && std::none_of(_portalWatches.begin(), _portalWatches.end(),
                                 [portal](const auto& w) { return w->Portal == portal; })) {
          // Allocated separately because the callbacks keep the raw pointer; its address stays the
          // same when the vector of watches grows.
          auto watch = std::make_unique<PortalWatch>(PortalWatch{portal, data, 0, 0, false});
          PortalWatch* w = watch.get();
          // Payments lower the cost crystal by crystal; a forced opening sets it to 0 unheard.
          w->Paid = data->PreCostChanged.SubscribeFn([w] {
            if (w->Data->Cost() == 0) w->PaidOpen = true;
          });
          // The maze is credited to the portal's team when the portal is deactivated: as paid if a
          // heard cost change had reached 0, otherwise as opened free.
          w->Passed = portal->Deactivated.SubscribeFn([this, w](Mazes::Portals::Portal& passed) {
            if (ParticipantResult* entry = ResultOf(passed.Team()))
              ++(w->PaidOpen ? entry->MazesPaid : entry->MazesOpenedFree);
          });
          _portalWatches.push_back(std::move(watch));
        }
        // Crystals are counted for the player's portals alone. A cost already in _costs has its
        // subscription, so it is skipped.
        if (portal->Team() != General::Team::PlayerTeam || !data || _costs.count(data)) continue;
        _costs[data] = data->Cost();
        _paySubscriptions.push_back({data, data->PreCostChanged.SubscribeFn([this, data] {
                                       // Adds the drop since the last known cost: from 10 to 9 to
                                       // 8 adds 1 twice. A rise adds nothing but becomes the new
                                       // starting point.
                                       int& last = _costs[data];
                                       if (data->Cost() < last)
                                         _result.CrystalsPaid += last - data->Cost();
                                       last = data->Cost();
                                     })});
      }
}

// Unsubscribes only while the tracked load is still the current one, because after a reload the
// stored pointers lead to destroyed objects. The lists are cleared in both cases.
void HeadlessRun::Untrack() {
  // The subscriptions live on the scene's objects; a reload took them away with the objects.
  if (_session.GetScene().LoadCount() == _trackedLoad) {
    if (_level) _level->Finished.UnsubscribeFn(_levelToken);
    for (const Subscription& s : _subscriptions) {
      s.Participant->Finished.UnsubscribeFn(s.Finished);
      s.Participant->Died.UnsubscribeFn(s.Died);
    }
  }
  if (_session.GetScene().LoadCount() == _trackedLoad) {
    for (const auto& [data, token] : _paySubscriptions) data->PreCostChanged.UnsubscribeFn(token);
    for (const auto& w : _portalWatches) {
      w->Data->PreCostChanged.UnsubscribeFn(w->Paid);
      w->Portal->Deactivated.UnsubscribeFn(w->Passed);
    }
  }
  // Must follow the unsubscribing above, since the callbacks point into these watches.
  _portalWatches.clear();
  _level = nullptr;
  _subscriptions.clear();
  _paySubscriptions.clear();
  _costs.clear();
  _trackedParticipants = 0;
}

const HeadlessResult& HeadlessRun::Result() {
  Engine::Scene& scene = _session.GetScene();
  const Content::GameScene::Objects& o = _session.Objects();
  // Covers a run that ended before Track saw a level, for example with a frame limit of 0.
  if (_result.Level == 0 && o.Level) _result.Level = o.Level->Number();
  // The time of the finish if there was one, without the tail played after it; otherwise the clock
  // as it stands.
  _result.GameSeconds = _finishedAt >= 0.0 ? _finishedAt : scene.GetTime().Now();
  _result.Frames = _frames;
  Engine::SettingsStore& store = Engine::SettingsStore::Shared();
  const char* key = General::LevelConditionController::LevelKey;
  _result.StoredLevelAfter = store.SavedInt(key);
  // An absent key becomes nullopt instead of a number, so "no level" in both places compares as
  // equal and counts as stored. Holding 5 while 4 is saved does not.
  const std::optional<int> held =
      store.HasKey(key) ? std::optional<int>(store.GetInt(key)) : std::nullopt;
  _result.Stored = held == _result.StoredLevelAfter;
  _result.StoreError = _result.Stored ? std::string() : store.LastSaveError();
  // The values can differ without a recorded save error; the summary still needs a reason to
  // print.
  if (!_result.Stored && _result.StoreError.empty()) _result.StoreError = "not saved yet";
  return _result;
}

}  // namespace App
