#pragma once
// Where analytics events go. Receive is called by AnalyticsService under its lock, once per event,
// in the order events were sent and in the order sinks were added; it must not send events itself.
// A sink must not throw: a failure is logged and the event dropped for that sink only.
#include "engine/Analytics/AnalyticsEvent.h"

namespace Engine {

class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;
  virtual void Receive(const AnalyticsEvent& event) = 0;
};

}  // namespace Engine
