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

std::string HeadlessResult::Summary() const {
  std::string places_;
  for (const auto& [team, place] : places)
    places_ += (places_.empty() ? "" : ", ") + team + " " + (place ? std::to_string(place) : "-");
  char line[256];
  std::snprintf(
      line, sizeof line, "level %d: %s, %.2f game seconds, %d deaths, %d crystals paid", level,
      finished ? ("finished in place " + std::to_string(playerPlace)).c_str() : "not finished",
      gameSeconds, playerDeaths, crystalsPaid);
  const std::string onDisk =
      storedLevelAfter ? "level " + std::to_string(*storedLevelAfter) : std::string("no level");
  return std::string(line) + "; places: " + (places_.empty() ? "none" : places_) +
         (stored ? (storedLevelAfter ? "; stored " + onDisk : std::string("; no level stored"))
                 : "; progress NOT stored (" + storeError + "); the disk holds " + onDisk);
}

std::string HeadlessResult::ToJson() const {
  std::string places_;
  for (const auto& [team, place] : places)
    places_ += (places_.empty() ? "" : ", ") + ("\"" + team + "\": ") + std::to_string(place);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", gameSeconds);
  std::string list;
  for (const ParticipantResult& p : participants) {
    char finish[32] = "null";
    if (p.finishSeconds >= 0.0) std::snprintf(finish, sizeof finish, "%.3f", p.finishSeconds);
    list += std::string(list.empty() ? "" : ",") + "\n    {\"team\": \"" + p.team +
            "\", \"bot\": " + (p.bot ? "true" : "false") +
            ", \"place\": " + std::to_string(p.place) + ", \"finish_seconds\": " + finish +
            ", \"deaths\": " + std::to_string(p.deaths) +
            ", \"mazes_paid\": " + std::to_string(p.mazesPaid) +
            ", \"mazes_opened_free\": " + std::to_string(p.mazesOpenedFree) + "}";
  }
  return "{\n  \"level\": " + std::to_string(level) +
         ",\n  \"seed\": " + (seed ? std::to_string(*seed) : std::string("null")) +
         ",\n  \"finished\": " + (finished ? "true" : "false") +
         ",\n  \"player_place\": " + std::to_string(playerPlace) + ",\n  \"places\": {" + places_ +
         "},\n  \"game_seconds\": " + seconds +
         ",\n  \"player_deaths\": " + std::to_string(playerDeaths) +
         ",\n  \"crystals_paid\": " + std::to_string(crystalsPaid) +
         ",\n  \"stored\": " + (stored ? "true" : "false") + ",\n  \"stored_level_after\": " +
         (storedLevelAfter ? std::to_string(*storedLevelAfter) : std::string("null")) +
         ",\n  \"frames\": " + std::to_string(frames) + ",\n  \"participants\": [" + list +
         (list.empty() ? "" : "\n  ") + "]\n}\n";
}

HeadlessRun::HeadlessRun(GameSession& session, Settings settings)
    : _session(session), _settings(settings) {
  if (!(_settings.frameSeconds > 0.0)) _settings.frameSeconds = 1.0 / 60.0;
  if (_settings.maxFrames < 0) _settings.maxFrames = 0;
  if (_settings.autoplay) _autopilot = std::make_unique<Autoplay::Autopilot>(session.GetScene());
  _result.seed = _settings.seed;
}

HeadlessRun::~HeadlessRun() {
  Untrack();
}

ParticipantResult* HeadlessRun::ResultOf(General::Team team) {
  for (ParticipantResult& p : _result.participants)
    if (p.team == TeamName(team)) return &p;
  return nullptr;
}

bool HeadlessRun::AllBotsFinished() const {
  int bots = 0;
  for (const ParticipantResult& p : _result.participants) {
    if (!p.bot) continue;
    if (p.place == 0) return false;
    ++bots;
  }
  return bots > 0;
}

bool HeadlessRun::Done() const {
  if (_frames >= _settings.maxFrames) return true;
  // Standing, the player never arrives: the race is over once every bot is.
  if (_settings.idle && AllBotsFinished()) return true;
  return _settings.autoplay && _finishedAt >= 0.0 &&
         _session.GetScene().GetTime().Now() >= _finishedAt + _settings.tailSeconds;
}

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
  } else if (_settings.idle && _framesSinceLoad <= Autoplay::Autopilot::kTapFrame + 1) {
    // The same tap as the autopilot's: pressed once the level is laid out, released next frame.
    Autoplay::Finger(scene).Touch(_framesSinceLoad == Autoplay::Autopilot::kTapFrame);
  }
  ++_framesSinceLoad;
  scene.Frame(_settings.frameSeconds);
  ++_frames;
  Track();
  return !Done();
}

const HeadlessResult& HeadlessRun::Run() {
  while (Step()) {
  }
  return Result();
}

void HeadlessRun::Track() {
  const Content::GameScene::Objects& o = _session.Objects();
  Engine::Scene& scene = _session.GetScene();
  if (scene.LoadCount() != _trackedLoad) return;
  if (o.level && !_level) {
    _level = o.level;
    // Read once the level has started: finishing moves the number on to the next level.
    if (_result.level == 0) _result.level = o.level->Number();
    _levelToken = o.level->Finished.SubscribeFn([this, &scene](bool, int32_t place) {
      if (_result.finished) return;
      _result.finished = true;
      _result.playerPlace = place;
      _finishedAt = scene.GetTime().Now();
    });
  }
  if (!o.participants) return;
  const auto& participants = o.participants->Participants();
  for (size_t i = _trackedParticipants; i < participants.size(); ++i) {
    Participants::Participant* p = participants[i];
    General::Finish* finish = o.finish;
    Subscription s{p, 0, 0};
    _result.places.emplace(TeamName(p->Team()), 0);
    if (!ResultOf(p->Team())) {
      ParticipantResult entry;
      entry.team = TeamName(p->Team());
      entry.bot = p->Team() != General::Team::PlayerTeam;
      _result.participants.push_back(entry);
    }
    s.finished = p->Finished.SubscribeFn([this, finish, &scene](Participants::Participant& who) {
      const int place = finish ? finish->CurrentIndex() : 0;
      _result.places[TeamName(who.Team())] = place;
      if (ParticipantResult* entry = ResultOf(who.Team())) {
        entry->place = place;
        entry->finishSeconds = scene.GetTime().Now();
      }
    });
    s.died = p->Died.SubscribeFn([this](Participants::Participant& who) {
      if (who.Team() == General::Team::PlayerTeam) ++_result.playerDeaths;
      if (ParticipantResult* entry = ResultOf(who.Team())) ++entry->deaths;
    });
    _subscriptions.push_back(s);
  }
  _trackedParticipants = participants.size();
  // Paying lowers a cost one crystal at a time as each leaves the payer; forcing a portal open
  // drops it to 0 without a payment, and is not counted.
  if (o.mazeCreator)
    for (Mazes::Maze* maze : o.mazeCreator->Mazes())
      for (Mazes::Portals::Portal* portal : maze->Portals()) {
        auto* data = portal->GetComponent<Mazes::Portals::PortalData>();
        if (data && std::none_of(_portalWatches.begin(), _portalWatches.end(),
                                 [portal](const auto& w) { return w->portal == portal; })) {
          auto watch = std::make_unique<PortalWatch>(PortalWatch{portal, data, 0, 0, false});
          PortalWatch* w = watch.get();
          // Payments lower the cost crystal by crystal; a forced opening sets it to 0 unheard.
          w->paid = data->PreCostChanged.SubscribeFn([w] {
            if (w->data->Cost() == 0) w->paidOpen = true;
          });
          w->passed = portal->Deactivated.SubscribeFn([this, w](Mazes::Portals::Portal& passed) {
            if (ParticipantResult* entry = ResultOf(passed.Team()))
              ++(w->paidOpen ? entry->mazesPaid : entry->mazesOpenedFree);
          });
          _portalWatches.push_back(std::move(watch));
        }
        if (portal->Team() != General::Team::PlayerTeam || !data || _costs.count(data)) continue;
        _costs[data] = data->Cost();
        _paySubscriptions.push_back({data, data->PreCostChanged.SubscribeFn([this, data] {
                                       int& last = _costs[data];
                                       if (data->Cost() < last)
                                         _result.crystalsPaid += last - data->Cost();
                                       last = data->Cost();
                                     })});
      }
}

void HeadlessRun::Untrack() {
  // The subscriptions live on the scene's objects; a reload took them away with the objects.
  if (_session.GetScene().LoadCount() == _trackedLoad) {
    if (_level) _level->Finished.UnsubscribeFn(_levelToken);
    for (const Subscription& s : _subscriptions) {
      s.participant->Finished.UnsubscribeFn(s.finished);
      s.participant->Died.UnsubscribeFn(s.died);
    }
  }
  if (_session.GetScene().LoadCount() == _trackedLoad) {
    for (const auto& [data, token] : _paySubscriptions) data->PreCostChanged.UnsubscribeFn(token);
    for (const auto& w : _portalWatches) {
      w->data->PreCostChanged.UnsubscribeFn(w->paid);
      w->portal->Deactivated.UnsubscribeFn(w->passed);
    }
  }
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
  if (_result.level == 0 && o.level) _result.level = o.level->Number();
  _result.gameSeconds = _finishedAt >= 0.0 ? _finishedAt : scene.GetTime().Now();
  _result.frames = _frames;
  Engine::SettingsStore& store = Engine::SettingsStore::Shared();
  const char* key = General::LevelConditionController::LevelKey;
  _result.storedLevelAfter = store.SavedInt(key);
  const std::optional<int> held =
      store.HasKey(key) ? std::optional<int>(store.GetInt(key)) : std::nullopt;
  _result.stored = held == _result.storedLevelAfter;
  _result.storeError = _result.stored ? std::string() : store.LastSaveError();
  if (!_result.stored && _result.storeError.empty()) _result.storeError = "not saved yet";
  return _result;
}

}  // namespace App
