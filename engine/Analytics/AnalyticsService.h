#pragma once
// The analytics service. The game reports level start and level finish; every added sink gets
// each event. Shared() is the game's instance, with a log sink and a JSON-lines file
// (analytics.jsonl in the data folder, see DataFolder.h); tests construct their own instance and
// add a RecordingAnalyticsSink.
// Threads: any thread; events are delivered one at a time, in the order they were sent.
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "engine/Analytics/AnalyticsSink.h"

namespace Engine {

class AnalyticsService {
 public:
  static constexpr std::string_view kFileName = "analytics.jsonl";

  AnalyticsService() = default;
  AnalyticsService(const AnalyticsService&) = delete;
  AnalyticsService& operator=(const AnalyticsService&) = delete;

  // Created on first use with the default sinks; set the data folder before that.
  static AnalyticsService& Shared();

  void OnLevelStart(std::string_view levelId, bool measureFrameRate, std::string_view skin,
                    std::string_view gameType);
  void OnLevelFinished(std::string_view levelId, LevelResult result, std::string_view reason,
                       std::string_view enemy, std::string_view gameType);
  void Send(const AnalyticsEvent& event);

  void AddSink(std::shared_ptr<AnalyticsSink> sink);
  void RemoveSink(const AnalyticsSink* sink);
  // The log sink and the JSON-lines file in DataFolder::Path().
  void AddDefaultSinks();

 private:
  std::mutex _mutex;
  std::vector<std::shared_ptr<AnalyticsSink>> _sinks;
};

}  // namespace Engine
