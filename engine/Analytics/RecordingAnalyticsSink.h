#pragma once
// Keeps every event it receives, in order (tests assert on them).
#include <mutex>
#include <vector>

#include "engine/Analytics/AnalyticsSink.h"

namespace Engine {

class RecordingAnalyticsSink : public AnalyticsSink {
 public:
  void Receive(const AnalyticsEvent& event) override;
  std::vector<AnalyticsEvent> Events() const;
  void Clear();

 private:
  mutable std::mutex _mutex;
  std::vector<AnalyticsEvent> _events;
};

}  // namespace Engine
