/*
 * Turns an event into a flat JSON object, with start or finish fields chosen by its kind, and JSON
 * values into text.
 */
#include "engine/Analytics/AnalyticsEventJson.h"

namespace Engine {

const char* ToString(AnalyticsEventKind kind) {
  switch (kind) {
    case AnalyticsEventKind::LevelStart:
      return "level_start";
    case AnalyticsEventKind::LevelFinished:
      return "level_finished";
  }
  // Reached only by a value outside the enum. ToJson would then write the finish fields, since it
  // tests for LevelStart alone.
  return "unknown";
}

nlohmann::json AnalyticsEventJson::ToJson(const AnalyticsEvent& event) {
  nlohmann::json j = nlohmann::json::object();
  j["event"] = ToString(event.Kind);
  j["level"] = event.LevelId;
  if (event.Kind == AnalyticsEventKind::LevelStart) {
    j["measure_frame_rate"] = event.MeasureFrameRate;
    j["skin"] = event.Skin;
  } else {
    j["result"] = static_cast<int>(event.Result);
    j["reason"] = event.Reason;
    j["enemy"] = event.Enemy;
  }
  j["game_type"] = event.GameType;
  return j;
}

std::string AnalyticsEventJson::Dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace Engine
