/*
 * Serialises the event with the shared JSON helper and writes it as a prefixed info line.
 */
#include "engine/Analytics/LogAnalyticsSink.h"

#include "engine/Analytics/AnalyticsEventJson.h"
#include "engine/Core/Log.h"

namespace Engine {

void LogAnalyticsSink::Receive(const AnalyticsEvent& event) {
  Log::Info("analytics: " + AnalyticsEventJson::Dump(AnalyticsEventJson::ToJson(event)));
}

}  // namespace Engine
