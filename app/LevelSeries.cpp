#include "app/LevelSeries.h"

#include "engine/Core/Scene.h"
#include "engine/Input/Input.h"
#include "game/General/LevelConditionController.h"

namespace App {

bool LevelSeriesResult::AllStored() const {
  for (const HeadlessResult& level : Levels)
    if (!level.Stored) return false;
  return true;
}

std::string LevelSeriesResult::ToJson() const {
  std::string json = "{\"levels\": [";
  for (size_t i = 0; i < Levels.size(); ++i) {
    std::string one = Levels[i].ToJson();
    while (!one.empty() && one.back() == '\n') one.pop_back();
    json += (i ? ",\n" : "\n") + one;
  }
  return json + "\n]}\n";
}

LevelSeriesResult LevelSeries::Run(GameSession& session, const HeadlessRun::Settings& settings,
                                   int count,
                                   const std::function<void(const HeadlessResult&)>& afterLevel) {
  LevelSeriesResult series;
  Engine::Scene& scene = session.GetScene();
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      // The finger is off the screen when NEXT has been tapped; the new level must not start
      // under a held pointer.
      Engine::Input& input = scene.System<Engine::Input>();
      input.SetPointer(false, input.PointerPosition());
      if (General::LevelConditionController* level = session.Objects().Level)
        level->Next();
      else
        scene.RequestReload();
      // The reload happens at the end of this frame, as it does after a tap on the button.
      const uint64_t before = scene.LoadCount();
      scene.Frame(settings.FrameSeconds);
      if (scene.LoadCount() == before) break;  // nothing reloaded: no way on
    }
    HeadlessRun run(session, settings);
    series.Levels.push_back(run.Run());
    if (afterLevel) afterLevel(series.Levels.back());
  }
  return series;
}

}  // namespace App
