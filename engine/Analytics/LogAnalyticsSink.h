#pragma once
// Writes each analytics event as one info line of the engine log, texts JSON-quoted so that a
// level id holding a newline or quote cannot forge log lines.
#include "engine/Analytics/AnalyticsSink.h"

namespace Engine {

class LogAnalyticsSink : public AnalyticsSink {
 public:
  void Receive(const AnalyticsEvent& event) override;
};

}  // namespace Engine
