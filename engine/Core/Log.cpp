/*
 * Sends each line to the console and to the registered sinks, all under one mutex that also guards
 * the sink list and the console settings. LogCapture is such a sink: it registers itself on
 * construction, copies lines into its own list under a second mutex, and unregisters on
 * destruction.
 */
#include "engine/Core/Log.h"

#include <cstdio>
#include <utility>

namespace Engine {
namespace {

struct LogState {
  std::mutex Mutex;
  std::vector<std::pair<int, Log::Sink>> Sinks;
  int NextId = 1;
  bool Console = true;
  LogLevel ConsoleLevel = LogLevel::Info;
};

LogState& State() {
  // Built on first use, so code that logs during static initialization finds it ready.
  static LogState state;
  return state;
}

const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "";
    case LogLevel::Warning:
      return "warning: ";
    case LogLevel::Error:
      return "error: ";
  }
  return "";
}

}  // namespace

void Log::Info(std::string_view line) {
  Write(LogLevel::Info, line);
}
void Log::Warning(std::string_view line) {
  Write(LogLevel::Warning, line);
}
void Log::Error(std::string_view line) {
  Write(LogLevel::Error, line);
}

void Log::Write(LogLevel level, std::string_view line) {
  LogState& s = State();
  std::lock_guard lock(s.Mutex);
  // The level filter applies to the console alone; sinks get every line, without prefix or
  // newline.
  if (s.Console && level >= s.ConsoleLevel) {
    // A string_view need not end in a null, hence the explicit length.
    std::fprintf(level == LogLevel::Info ? stdout : stderr, "%s%.*s\n", Prefix(level),
                 int(line.size()), line.data());
  }
  for (auto& [id, sink] : s.Sinks) sink(level, line);
}

int Log::AddSink(Sink sink) {
  LogState& s = State();
  std::lock_guard lock(s.Mutex);
  const int id = s.NextId++;
  s.Sinks.emplace_back(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) {
  LogState& s = State();
  // Waits for a Write in progress, so once this returns the sink is not called again. ~LogCapture
  // relies on that, as its sink holds `this`.
  std::lock_guard lock(s.Mutex);
  std::erase_if(s.Sinks, [id](const auto& p) { return p.first == id; });
}

void Log::SetConsoleEnabled(bool enabled) {
  LogState& s = State();
  std::lock_guard lock(s.Mutex);
  s.Console = enabled;
}

void Log::SetConsoleMinimumLevel(LogLevel level) {
  LogState& s = State();
  std::lock_guard lock(s.Mutex);
  s.ConsoleLevel = level;
}

LogCapture::LogCapture() {
  _sink = Log::AddSink([this](LogLevel, std::string_view line) {
    std::lock_guard lock(_mutex);
    _lines.emplace_back(line);
  });
}

LogCapture::~LogCapture() {
  Log::RemoveSink(_sink);
}

std::vector<std::string> LogCapture::Lines() const {
  std::lock_guard lock(_mutex);
  return _lines;
}

bool LogCapture::Contains(std::string_view fragment) const {
  return Count(fragment) > 0;
}

size_t LogCapture::Count(std::string_view fragment) const {
  std::lock_guard lock(_mutex);
  size_t n = 0;
  // Counts lines, not occurrences: "a a" adds one for "a". An empty fragment matches every line.
  for (const auto& l : _lines)
    if (l.find(fragment) != std::string::npos) ++n;
  return n;
}

void LogCapture::Clear() {
  std::lock_guard lock(_mutex);
  _lines.clear();
}

}  // namespace Engine
