#pragma once
// The level number and the life of one level: read from the settings store (or forced by the
// authored number), seeds the engine generator, begins on the first touch, finishes with a
// place, advances the stored number and reloads the scene.
#include <cstdint>
#include <optional>

#include "engine/Core/Component.h"
#include "engine/Core/Event.h"

namespace Engine {
class SettingsStore;
}

namespace General {

class LevelConditionController final : public Engine::Component {
 public:
  static constexpr int32_t StartLevel = 1;
  static constexpr const char* LevelKey = "Level";

  Engine::Event<> Begun;
  Engine::Event<bool, int32_t> Finished;

  int32_t Number() const { return _number; }

  void Init();
  void Begin();
  void Next();
  void Restart();
  // Plays the level just played once more. Before Finish it is Restart; after it, the stored
  // number (already advanced by Finish) is put back to the finished level first and no second
  // result is reported, so the finish panel's restart replays what the player just ran.
  void Replay();
  void Finish(int32_t place);

  // The level number a stored entry stands for: no entry gives StartLevel, and so does an entry
  // that is not a positive number (a damaged or hand-edited store), so the game always starts.
  static int32_t LevelFromStore(std::optional<int64_t> stored);

  // Authoring.
  void SetLevelNumber(int32_t number) { _levelNumber = number; }
  // The store the number lives in; the shared store when none is set (tests give their own).
  void SetSettingsStore(Engine::SettingsStore* store) { _settingsStore = store; }

 private:
  enum class LevelResult { Win = 0, Lose = 1, ManualRestart = 2 };

  // Asks this controller's scene to reload at the end of the frame.
  void LoadScene();
  Engine::SettingsStore& Store() const;
  void ReportLevelStart() const;
  void ReportLevelFinished(LevelResult result) const;

  int32_t _levelNumber = 0;
  Engine::SettingsStore* _settingsStore = nullptr;
  int32_t _number = StartLevel;
  int32_t _finishedNumber = 0;  // the level Finish ended, 0 before
};

}  // namespace General
