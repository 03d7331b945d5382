/*
 * Packs level reports into events and hands each to the sinks in the order they were added. Both
 * report methods end in Send, which shares one mutex with adding and removing sinks, so the list
 * can't change during a delivery. Delivery runs on the caller's thread, so a slow sink holds up
 * the game code that reports.
 */
#include "engine/Analytics/AnalyticsService.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/Analytics/JsonLinesAnalyticsSink.h"
#include "engine/Analytics/LogAnalyticsSink.h"
#include "engine/Core/Log.h"
#include "engine/Storage/DataFolder.h"

namespace Engine {

// Never destroyed, so objects torn down at exit can still report.
AnalyticsService& AnalyticsService::Shared() {
  // The language runs this initializer once even if threads race here, and the sinks are added
  // before any caller gets the service.
  static AnalyticsService* shared = [] {
    auto* service = new AnalyticsService;
    service->AddDefaultSinks();
    return service;
  }();
  return *shared;
}

void AnalyticsService::AddDefaultSinks() {
  AddSink(std::make_shared<LogAnalyticsSink>());
  AddSink(std::make_shared<JsonLinesAnalyticsSink>(DataFolder::Path() / kFileName));
}

void AnalyticsService::OnLevelStart(std::string_view levelId, bool measureFrameRate,
                                    std::string_view skin, std::string_view gameType) {
  AnalyticsEvent e;
  e.Kind = AnalyticsEventKind::LevelStart;
  e.LevelId = levelId;
  e.MeasureFrameRate = measureFrameRate;
  e.Skin = skin;
  e.GameType = gameType;
  Send(e);
}

void AnalyticsService::OnLevelFinished(std::string_view levelId, LevelResult result,
                                       std::string_view reason, std::string_view enemy,
                                       std::string_view gameType) {
  AnalyticsEvent e;
  e.Kind = AnalyticsEventKind::LevelFinished;
  e.LevelId = levelId;
  e.Result = result;
  e.Reason = reason;
  e.Enemy = enemy;
  e.GameType = gameType;
  Send(e);
}

void AnalyticsService::Send(const AnalyticsEvent& event) {
  // Held while sinks run, and not recursive: a sink must not call back into this service from
  // Receive.
  std::lock_guard lock(_mutex);
  for (const auto& sink : _sinks) {
    // Analytics must never take the game down: a sink that throws loses this event only.
    try {
      sink->Receive(event);
    } catch (const std::exception& e) {
      Log::Warning(std::string("analytics: a sink failed: ") + e.what());
    } catch (...) {
      Log::Warning("analytics: a sink failed");
    }
  }
}

void AnalyticsService::AddSink(std::shared_ptr<AnalyticsSink> sink) {
  // Send dereferences every entry without a check, so null is kept out here.
  if (!sink) return;
  std::lock_guard lock(_mutex);
  _sinks.push_back(std::move(sink));
}

void AnalyticsService::RemoveSink(const AnalyticsSink* sink) {
  std::lock_guard lock(_mutex);
  std::erase_if(_sinks, [sink](const auto& s) { return s.get() == sink; });
}

}  // namespace Engine
