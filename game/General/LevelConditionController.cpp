/*
 * Decides which level is played and carries its number from one scene load to the next through the
 * settings store. Init must run before anything draws from the generator, because it seeds it with
 * the level number, so the same level repeats the same draws. Finish stores the next number, and
 * the reload requested by Next, Restart or Replay lets a new Init read it.
 */
#include "game/General/LevelConditionController.h"

#include <string>

#include "engine/Analytics/AnalyticsService.h"
#include "engine/Core/Log.h"
#include "engine/Core/Random.h"
#include "engine/Core/Scene.h"
#include "engine/Storage/SettingsStore.h"

namespace General {

// The range is checked before the narrowing cast: 0, -3 and 2147483648 all give StartLevel, while
// 12 gives 12.
int32_t LevelConditionController::LevelFromStore(std::optional<int64_t> stored) {
  if (!stored || *stored < 1 || *stored > INT32_MAX) return StartLevel;
  return int32_t(*stored);
}

Engine::SettingsStore& LevelConditionController::Store() const {
  return _settingsStore ? *_settingsStore : Engine::SettingsStore::Shared();
}

void LevelConditionController::Init() {
  if (_levelNumber > 0) {
    _number = _levelNumber;
  } else {
    Engine::SettingsStore& store = Store();
    std::optional<int64_t> stored;
    if (store.HasKey(LevelKey)) stored = store.GetInt(LevelKey, StartLevel);
    _number = LevelFromStore(stored);
  }
  GetRandom().InitState(_number);
}

void LevelConditionController::Begin() {
  ReportLevelStart();
  Begun.Raise();
}

// The result is reported before the number advances, so it names the level just played: finishing
// level 7 reports 7, remembers 7 and stores 8, on a loss as well as a win. The store is saved
// before Finished is raised, so handlers already find the new number there.
void LevelConditionController::Finish(int32_t place) {
  ReportLevelFinished(place == 1 ? LevelResult::Win : LevelResult::Lose);
  _finishedNumber = _number;
  // Saturates rather than wraps: a store can be hand-edited to the largest number.
  if (_number < INT32_MAX) ++_number;
  Engine::SettingsStore& store = Store();
  store.SetInt(LevelKey, _number);
  store.Save();
  Finished.Raise(place == 1, place);
}

void LevelConditionController::Restart() {
  ReportLevelFinished(LevelResult::ManualRestart);
  LoadScene();
}

void LevelConditionController::Replay() {
  if (_finishedNumber < 1) {
    Restart();
    return;
  }
  Engine::SettingsStore& store = Store();
  store.SetInt(LevelKey, _finishedNumber);
  store.Save();
  LoadScene();
}

void LevelConditionController::Next() {
  LoadScene();
}

void LevelConditionController::LoadScene() {
  GetScene().RequestReload();
}

}  // namespace General

namespace General {

void LevelConditionController::ReportLevelStart() const {
  Engine::AnalyticsService::Shared().OnLevelStart(std::to_string(_number), true, "", "");
}

void LevelConditionController::ReportLevelFinished(LevelResult result) const {
  // The cast goes by value, so the enumerators here must keep the same numbers as the engine's
  // LevelResult.
  Engine::AnalyticsService::Shared().OnLevelFinished(
      std::to_string(_number), static_cast<Engine::LevelResult>(static_cast<int>(result)), "", "",
      "");
}

}  // namespace General
