#pragma once
// The JSON form of an event, shared by the log and file sinks so both spell fields the same way.
#include <nlohmann/json.hpp>

#include "engine/Analytics/AnalyticsEvent.h"

namespace Engine {

class AnalyticsEventJson {
 public:
  static nlohmann::json ToJson(const AnalyticsEvent& event);
  // Compact one-line text; invalid UTF-8 in texts is replaced rather than failing.
  static std::string Dump(const nlohmann::json& value);
};

}  // namespace Engine
