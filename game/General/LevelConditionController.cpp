#include "game/General/LevelConditionController.h"

#include <string>

#include "engine/Core/Log.h"
#include "engine/Core/Random.h"
#include "engine/Core/Scene.h"
#include "engine/Storage/SettingsStore.h"

namespace General {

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

void LevelConditionController::Finish(int32_t place) {
  ReportLevelFinished(place == 1 ? LevelResult::Win : LevelResult::Lose);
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

void LevelConditionController::Next() { LoadScene(); }

void LevelConditionController::LoadScene() { Engine::SceneManager::ReloadActiveScene(); }

}  // namespace General

namespace General {

// The engine's analytics service is not in yet; until it is, the events go to the log in the
// shape the service takes (level id text, flags and texts), so nothing a session reports is lost.
void LevelConditionController::ReportLevelStart() const {
  Engine::Log::Info("analytics: level start, level " + std::to_string(_number) +
                    ", measure frame rate true, skin \"\", game type \"\"");
}

void LevelConditionController::ReportLevelFinished(LevelResult result) const {
  Engine::Log::Info("analytics: level finished, level " + std::to_string(_number) + ", result " +
                    std::to_string(static_cast<int>(result)) +
                    ", reason \"\", enemy \"\", game type \"\"");
}

}  // namespace General
