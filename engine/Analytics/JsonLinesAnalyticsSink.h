#pragma once
// Appends each analytics event to a file as one JSON object per line (UTC time, event, and the
// event's fields). The file and its folder are created on the first event. Each line goes out in
// one append write, so a crash leaves whole lines. A failing write is logged once until writing
// works again; the game goes on either way.
#include <filesystem>

#include "engine/Analytics/AnalyticsSink.h"

namespace Engine {

class JsonLinesAnalyticsSink : public AnalyticsSink {
 public:
  explicit JsonLinesAnalyticsSink(std::filesystem::path file);
  void Receive(const AnalyticsEvent& event) override;
  const std::filesystem::path& File() const { return _file; }

 private:
  std::filesystem::path _file;
  bool _failing = false;
};

}  // namespace Engine
