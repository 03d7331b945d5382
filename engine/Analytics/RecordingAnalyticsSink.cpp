/*
 * Appends copies of events to a vector under a mutex; Events returns its own copy, which later
 * events or Clear do not change.
 */
#include "engine/Analytics/RecordingAnalyticsSink.h"

namespace Engine {

void RecordingAnalyticsSink::Receive(const AnalyticsEvent& event) {
  std::lock_guard lock(_mutex);
  _events.push_back(event);
}

std::vector<AnalyticsEvent> RecordingAnalyticsSink::Events() const {
  std::lock_guard lock(_mutex);
  return _events;
}

void RecordingAnalyticsSink::Clear() {
  std::lock_guard lock(_mutex);
  _events.clear();
}

}  // namespace Engine
